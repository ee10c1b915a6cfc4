# Level transforms against OpenSSL's single DES over the same bytes.
find_package(OpenSSL)
if(OPENSSL_FOUND)
  krf_add_bench(bench_crypto SOURCES ${CMAKE_CURRENT_LIST_DIR}/crypto_bench.cpp LIBS krf_crypto_core OpenSSL::Crypto)
else()
  message(STATUS "OpenSSL not found: bench_crypto is not built")
endif()
