# The file-selection dialogs (location, statistics file) and the small checks
# that report a missing file, a short key or an empty name.
add_library(krf_file_dialogs STATIC ${CMAKE_CURRENT_LIST_DIR}/file_dialogs.cpp)
target_include_directories(krf_file_dialogs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_file_dialogs PUBLIC krf_dialogs krf_config krf_ui krf_paths)
