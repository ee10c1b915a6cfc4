# The macro file's record and the macro-key table (no UI).  The key input
# itself is part of krf_dialogs (ui/dialogs.cmake).
add_library(krf_macro_record STATIC ${CMAKE_CURRENT_LIST_DIR}/macro_record.cpp)
target_include_directories(krf_macro_record PUBLIC ${PROJECT_SOURCE_DIR})
