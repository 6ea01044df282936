// The running process itself: whether its standard error reaches a terminal, and ending it at
// once. Thread-safe.
#pragma once

namespace zirta::platform {

// Whether standard error is a terminal (not a file, a pipe or a log).
bool standardErrorIsTerminal();

// Ends the process with `status` at once, without running destructors or exit handlers: for a
// process whose other threads may still use what destructors would tear down.
[[noreturn]] void endProcessNow(int status);

}  // namespace zirta::platform
