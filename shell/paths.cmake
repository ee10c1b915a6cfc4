# Path and string helpers every part of krf uses.
add_library(krf_paths STATIC paths.cpp)
target_include_directories(krf_paths PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_paths PUBLIC krf_dosfs)
