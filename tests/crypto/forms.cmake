krf_add_test(test_crypto_forms
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_forms_test.cpp
  LIBS krf_crypto_forms krf_ui_testing)
