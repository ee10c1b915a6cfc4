krf_add_fuzzer(fuzz_config SOURCES config_fuzz.cpp LIBS krf_config
               CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/config)
