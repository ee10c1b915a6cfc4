# Help and manual: the index loader and page reader used by the viewer, the
# krf_helpc tool, and the two help files it builds from manual.txt.

add_library(krf_help_data STATIC help_index.cpp)
target_include_directories(krf_help_data PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(krf_help_data PUBLIC krf_common)

add_library(krf_help_compiler STATIC manual_compiler.cpp)
target_link_libraries(krf_help_compiler PUBLIC krf_help_data)

add_executable(krf_helpc krf_helpc.cpp)
target_link_libraries(krf_helpc PRIVATE krf_help_compiler)

# Every location the program shows; the build fails if one has no page.
set(KRF_HELP_LOCATIONS
  1 20 21 30 40 41 43 45 46 48 50 53 55 60 61 65 70 75 80 90 95 96 100 105
  110 150 200 201 202 210 215 300 301 302 310 320 330 352 405 600 601 610
  620 630 660 670 1000 20050 20051 20100 20200 20201 20202 20500)
string(REPLACE ";" "," _krf_help_required "${KRF_HELP_LOCATIONS}")

# The files are made in build/help/ and copied beside the krf program
# (build/shell/), where it looks for them when no help path is configured.
set(KRF_HELP_DIR ${CMAKE_BINARY_DIR}/help)
set(KRF_HELP_FILES ${KRF_HELP_DIR}/KRF_HM.TXT ${KRF_HELP_DIR}/KRF_HM.INX)
set(_krf_beside_krf ${CMAKE_BINARY_DIR}/shell)
add_custom_command(
  OUTPUT ${KRF_HELP_FILES} ${_krf_beside_krf}/KRF_HM.TXT ${_krf_beside_krf}/KRF_HM.INX
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KRF_HELP_DIR} ${_krf_beside_krf}
  COMMAND krf_helpc ${CMAKE_CURRENT_SOURCE_DIR}/manual.txt ${KRF_HELP_DIR} --require ${_krf_help_required}
  COMMAND ${CMAKE_COMMAND} -E copy ${KRF_HELP_FILES} ${_krf_beside_krf}/
  DEPENDS krf_helpc ${CMAKE_CURRENT_SOURCE_DIR}/manual.txt
  COMMENT "Building the help text and index from help/manual.txt"
  VERBATIM)
add_custom_target(krf_help_files ALL DEPENDS ${KRF_HELP_FILES} ${_krf_beside_krf}/KRF_HM.TXT ${_krf_beside_krf}/KRF_HM.INX)

install(FILES ${KRF_HELP_FILES} DESTINATION bin)
