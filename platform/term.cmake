# Terminal backends (ncursesw and headless), key decoding, the clock and the
# host memory figure.
set(CURSES_NEED_NCURSES TRUE)
set(CURSES_NEED_WIDE TRUE)
find_package(Curses REQUIRED)

add_library(krf_term STATIC
  term_backend.cpp term_decode.cpp term_cp437.cpp term_colour.cpp
  term_headless.cpp term_ncurses.cpp clock.cpp host_memory.cpp)
target_include_directories(krf_term PUBLIC ${PROJECT_SOURCE_DIR})
target_include_directories(krf_term PRIVATE ${CURSES_INCLUDE_DIRS})
target_compile_options(krf_term PRIVATE ${CURSES_CFLAGS})
target_link_libraries(krf_term PUBLIC krf_common PRIVATE ${CURSES_LIBRARIES})
