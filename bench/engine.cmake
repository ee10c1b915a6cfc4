# Whole-file runs of the engine, timed against cp and openssl by engine_ratios.sh.
add_executable(bench_engine ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
target_link_libraries(bench_engine PRIVATE krf_crypto_engine krf_term)
