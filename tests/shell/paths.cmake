krf_add_test(test_paths SOURCES paths_test.cpp LIBS krf_paths)
