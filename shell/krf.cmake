# krf: start-up and shut-down, the main menu, the command loop, and the
# program itself (build/shell/krf, with the help files copied beside it).
add_library(krf_shell STATIC
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/switches.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
target_include_directories(krf_shell PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_shell PUBLIC krf_crypto_forms krf_file_dialogs krf_crypto_engine krf_config krf_help_viewer krf_dialogs krf_ui krf_paths krf_dosfs)

add_executable(krf ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(krf PRIVATE krf_shell)
set_target_properties(krf PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
if(TARGET krf_help_files)
  add_dependencies(krf krf_help_files)
endif()
install(TARGETS krf RUNTIME DESTINATION bin)
