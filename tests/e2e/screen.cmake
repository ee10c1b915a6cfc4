# The real terminal backend end to end: a test-only program in tmux at 80x25.
add_executable(krf_screen_echo screen_echo.cpp)
target_link_libraries(krf_screen_echo PRIVATE krf_ui)

find_program(KRF_TMUX tmux)
if(KRF_TMUX)
  add_test(NAME e2e.screen_keys
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/screen_keys.sh $<TARGET_FILE:krf_screen_echo>)
  add_test(NAME e2e.screen_terminal_back
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/screen_terminal_back.sh $<TARGET_FILE:krf_screen_echo>)
  set_tests_properties(e2e.screen_keys e2e.screen_terminal_back PROPERTIES LABELS e2e TIMEOUT 120)
endif()
