# The encrypt/decrypt engine with its progress window, and the throughput
# timing behind every time estimate.
find_package(Threads REQUIRED)
add_library(krf_crypto_engine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_crew.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timing.cpp)
target_include_directories(krf_crypto_engine PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_crypto_engine PUBLIC
  krf_crypto_core krf_opstate krf_dialogs krf_ui krf_dosfs krf_paths Threads::Threads)
