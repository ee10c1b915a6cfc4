krf_add_fuzzer(fuzz_help_viewer SOURCES help_viewer_fuzz.cpp LIBS krf_help_viewer krf_config
               CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/help_viewer)
