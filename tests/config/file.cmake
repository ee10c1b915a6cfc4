krf_add_test(test_config_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_file_test.cpp
             LIBS krf_config krf_ui_testing)
