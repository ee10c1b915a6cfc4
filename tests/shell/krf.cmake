krf_add_test(test_shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_test.cpp ${CMAKE_CURRENT_LIST_DIR}/switches_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dispatch_test.cpp
  LIBS krf_shell krf_ui_testing)
