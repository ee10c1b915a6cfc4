krf_add_test(test_shell_typed_run
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/typed_run_test.cpp
  LIBS krf_shell krf_ui_testing)
