# Encrypting and decrypting real files through krf's menus and setup forms.
find_program(KRF_TMUX tmux)
if(KRF_TMUX)
  foreach(level 0 1 2 3)
    add_test(NAME e2e.forms_round_trip_level${level}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/forms_round_trip.sh $<TARGET_FILE:krf> ${level})
    set_tests_properties(e2e.forms_round_trip_level${level} PROPERTIES LABELS e2e TIMEOUT 60)
  endforeach()
  add_test(NAME e2e.forms_refusals COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/forms_refusals.sh $<TARGET_FILE:krf>)
  set_tests_properties(e2e.forms_refusals PROPERTIES LABELS e2e TIMEOUT 60)
endif()
