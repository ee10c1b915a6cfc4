# The engine and the timing, on the headless screen with real files.
krf_add_test(test_crypto_engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/timing_test.cpp
  LIBS krf_crypto_engine krf_ui_testing)
