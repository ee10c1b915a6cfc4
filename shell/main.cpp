/*
 * Hands main's arguments to krf_main, whose result becomes the exit status.
 */
#include "shell/startup.hpp"

int main(int argc, char** argv) { return krf::krf_main(argc, argv); }
