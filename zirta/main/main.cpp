// Entry point: one executable is the window application, the background agent and the
// command-line tool; the command line decides which.
#include "zirta/main/command_line.h"

int main(int argc, char** argv) { return zirta::runCommandLine(argc, argv); }
