krf_add_bench(bench_dosfs SOURCES dosfs_bench.cpp LIBS krf_dosfs)
