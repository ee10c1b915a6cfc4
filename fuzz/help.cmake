krf_add_fuzzer(fuzz_help SOURCES help_fuzz.cpp LIBS krf_help_data
               CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/help)
