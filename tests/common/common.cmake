krf_add_test(test_common SOURCES crc16_test.cpp dos_time_test.cpp LIBS krf_common)
