krf_add_test(test_ui_core SOURCES window_test.cpp keys_test.cpp LIBS krf_ui_testing)
