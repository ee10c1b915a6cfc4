# Decoding armoured text from anywhere: no crash, no hang, nothing written but
# the named destination.
krf_add_fuzzer(fuzz_postwrap_decode
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/postwrap_decode.cpp
  LIBS krf_postwrap
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/postwrap)
