# Cipher core: layers, block cipher, encrypted-file codec.  No UI, common only.
add_library(krf_crypto_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/secure_clear.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_cipher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_format.cpp)
target_include_directories(krf_crypto_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_crypto_core PUBLIC krf_common)
