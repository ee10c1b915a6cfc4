# The record of the current encrypt/decrypt operation (and the kept key).
add_library(krf_opstate STATIC ${CMAKE_CURRENT_LIST_DIR}/operation_state.cpp)
target_include_directories(krf_opstate PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_opstate PUBLIC krf_crypto_core)
