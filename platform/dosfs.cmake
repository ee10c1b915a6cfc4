# The DOS drive and file layer: drive letters over host directories, 8.3
# names and aliases, find-first/next, files by handle.
add_library(krf_dosfs STATIC
  dos_attrib.cpp dos_drives.cpp dos_error.cpp dos_file.cpp dos_find.cpp dos_names.cpp dos_pending.cpp dos_scan.cpp)
target_include_directories(krf_dosfs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_dosfs PUBLIC krf_common)
