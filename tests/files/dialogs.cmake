krf_add_test(test_file_dialogs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_dialogs_test.cpp
  LIBS krf_file_dialogs krf_ui_testing)
