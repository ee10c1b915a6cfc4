# Build helpers shared by every folder: tests, fuzz targets, benchmarks.

include(GoogleTest OPTIONAL RESULT_VARIABLE _krf_have_gtest_module)

# The outside tools, each found once here: OpenSSL 3's libcrypto for the age
# format's cryptography (cipher/, so every program links it; the tests and
# benchmarks also use its DES as the block cipher's peer), GoogleTest for the
# tests, Google Benchmark for bench/, zlib for the tests that read the
# compressed age test vectors.
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
if(KRF_TESTS)
  find_package(GTest REQUIRED)
  find_package(ZLIB REQUIRED)
endif()
if(KRF_BENCH AND NOT KRF_FUZZ)
  find_package(benchmark REQUIRED)
endif()

# krf_add_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l])
# A GoogleTest program whose tests are registered one by one in CTest.
function(krf_add_test name)
  if(NOT KRF_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KRF_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KRF_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}")
endfunction()

# krf_add_fuzzer(name SOURCES f.cpp LIBS lib1 [CORPUS dir])
# With KRF_FUZZ a libFuzzer program.  Otherwise the same target is linked with
# a small driver that runs every file of its seed corpus once, and that run is
# a CTest test, so the fuzz targets keep building and keep passing their seeds.
function(krf_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(KRF_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    if(KRF_TESTS AND F_CORPUS)
      add_test(NAME fuzz_seeds.${name}
               COMMAND ${name} ${F_CORPUS}
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endif()
  endif()
endfunction()

# krf_add_bench(name SOURCES b.cpp LIBS lib1)
function(krf_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
