krf_add_test(test_help_viewer SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewer_test.cpp
             LIBS krf_help_viewer krf_config krf_ui_testing)
krf_add_test(test_help_locations SOURCES ${CMAKE_CURRENT_LIST_DIR}/locations_test.cpp
             LIBS krf_shell)
if(TARGET test_help_locations)
  add_dependencies(test_help_locations krf_help_files)
endif()
