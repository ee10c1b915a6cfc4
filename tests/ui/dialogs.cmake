krf_add_test(test_ui_dialogs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_box_test.cpp ${CMAKE_CURRENT_LIST_DIR}/line_edit_test.cpp
  LIBS krf_dialogs krf_ui_testing)
