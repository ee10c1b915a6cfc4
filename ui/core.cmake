# The screen kit's core: video layer and windows, keys, mouse, cursor, sound
# and the PC services.
add_library(krf_ui STATIC video.cpp window.cpp keys.cpp services.cpp screen.cpp)
target_include_directories(krf_ui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_ui PUBLIC krf_term krf_config_record)

# The headless screen-test fixture (ScreenTest), for every screen's tests.
if(KRF_TESTS)
  add_library(krf_ui_testing STATIC screen_test.cpp)
  target_link_libraries(krf_ui_testing PUBLIC krf_ui GTest::gtest)
endif()
