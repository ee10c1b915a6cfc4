# Help and manual: the index loader and page reader used by the viewer.

add_library(krf_help_data STATIC help_index.cpp)
target_include_directories(krf_help_data PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_help_data PUBLIC krf_common)
