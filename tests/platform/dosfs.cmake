krf_add_test(test_dosfs
  SOURCES dos_names_test.cpp dos_drives_test.cpp dos_find_test.cpp dos_file_test.cpp
  LIBS krf_dosfs)
