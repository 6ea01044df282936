/*
 * Wraps isatty on standard error and an immediate _exit of the process.
 */
#include "zirta/platform/this_process.h"

#include <unistd.h>

namespace zirta::platform {

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void endProcessNow(int status) { _exit(status); }

}  // namespace zirta::platform
