# The configuration file, its location dialog, the defaults and the current
# settings and working locations seeded from it.
add_library(krf_config STATIC ${CMAKE_CURRENT_LIST_DIR}/config_file.cpp)
target_include_directories(krf_config PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_config PUBLIC krf_config_record krf_dialogs krf_opstate krf_dosfs krf_paths krf_help_viewer)
