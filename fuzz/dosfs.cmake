# DOS path resolution against a small temporary tree, for any bytes.
krf_add_fuzzer(fuzz_dospath SOURCES dospath_fuzz.cpp LIBS krf_dosfs
               CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/dospath)
