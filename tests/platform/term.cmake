krf_add_test(test_platform_term
  SOURCES term_decode_test.cpp term_render_test.cpp clock_test.cpp
  LIBS krf_term)
