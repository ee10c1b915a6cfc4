krf_add_test(test_macros_keys
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/macro_record_test.cpp ${CMAKE_CURRENT_LIST_DIR}/key_input_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/blanker_test.cpp
  LIBS krf_dialogs krf_ui_testing)
