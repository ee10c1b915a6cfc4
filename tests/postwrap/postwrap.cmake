# The line format is tested through the library; the program itself is run as
# a child process on temporary directories.
krf_add_test(test_postwrap SOURCES armour_test.cpp tool_test.cpp LIBS krf_postwrap)
if(TARGET test_postwrap)
  target_compile_definitions(test_postwrap PRIVATE POSTWRAP_EXE="$<TARGET_FILE:postwrap>")
  add_dependencies(test_postwrap postwrap)
endif()
