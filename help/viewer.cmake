# The help and manual viewer over the index and page reader.
add_library(krf_help_viewer STATIC ${CMAKE_CURRENT_LIST_DIR}/viewer.cpp)
target_include_directories(krf_help_viewer PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_help_viewer PUBLIC krf_help_data krf_dialogs krf_ui krf_dosfs krf_config_record)
