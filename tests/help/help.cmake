krf_add_test(test_help_index SOURCES help_index_test.cpp LIBS krf_help_data)
