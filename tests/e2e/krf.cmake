# krf itself, end to end.
add_test(NAME e2e.krf_no_terminal COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/krf_no_terminal.sh $<TARGET_FILE:krf>)
set_tests_properties(e2e.krf_no_terminal PROPERTIES LABELS e2e TIMEOUT 30)
find_program(KRF_TMUX tmux)
if(KRF_TMUX)
  add_test(NAME e2e.krf_session COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/krf_session.sh $<TARGET_FILE:krf>)
  set_tests_properties(e2e.krf_session PROPERTIES LABELS e2e TIMEOUT 120)
endif()
