# The encrypted-file reader fed arbitrary files and keys.
krf_add_fuzzer(fuzz_crypto_decrypt
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/crypto_decrypt_fuzz.cpp
  LIBS krf_crypto_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/crypto_decrypt)
