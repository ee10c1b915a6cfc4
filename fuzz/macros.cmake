# The key layer reading arbitrary macro files.
krf_add_fuzzer(fuzz_macros
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/macros_fuzz.cpp
  LIBS krf_dialogs
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/macros)
