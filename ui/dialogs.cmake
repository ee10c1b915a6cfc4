# The key input (with macros and the screen blanker), the message boxes, the
# line editor and the form pattern: one library, since they call each other.
add_library(krf_dialogs STATIC
  ${PROJECT_SOURCE_DIR}/macros/key_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form.cpp)
target_include_directories(krf_dialogs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_dialogs PUBLIC krf_ui krf_macro_record krf_dosfs krf_paths krf_opstate)
