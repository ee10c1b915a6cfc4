# The encrypt and decrypt setup forms (single file and tagged files).
add_library(krf_crypto_forms STATIC ${CMAKE_CURRENT_LIST_DIR}/setup_forms.cpp)
target_include_directories(krf_crypto_forms PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_crypto_forms PUBLIC krf_file_dialogs krf_crypto_engine krf_dialogs krf_opstate krf_ui krf_paths)
