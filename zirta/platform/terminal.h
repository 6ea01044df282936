// Scripts the user's terminal runs: the interpreter line that makes such a script run in the
// user's login shell, and opening a script in a new terminal window through Debian's
// x-terminal-emulator alternative. Thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zirta::platform {

// "#!" + `loginShell` when it is an absolute path to bash, zsh, ksh, dash or sh, else
// "#!/bin/bash", then " -l": a login shell, which loads the user's PATH.
std::string interpreterLineFor(std::string_view loginShell);
// The same for the user's login shell in the passwd entry.
std::string interpreterLine();

// Starts `x-terminal-emulator -e SCRIPT` (the first on PATH) as an argument list, in a session of
// its own with its streams on /dev/null, and returns without waiting for it. False when there is
// no display, no terminal on PATH, or it could not be started.
bool openInTerminal(const std::filesystem::path& script);

}  // namespace zirta::platform
