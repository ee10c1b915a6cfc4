krf_add_test(test_crypto_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/block_cipher_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/layers_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/file_format_test.cpp
  LIBS krf_crypto_core)

# The block function against OpenSSL's DES (test-only dependency).
find_package(OpenSSL)
if(OPENSSL_FOUND)
  krf_add_test(test_crypto_des_peer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/des_peer_test.cpp
    LIBS krf_crypto_core OpenSSL::Crypto)
else()
  message(STATUS "OpenSSL not found: the DES peer test is not built")
endif()
