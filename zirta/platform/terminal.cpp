#include "zirta/platform/terminal.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "zirta/platform/command_runner.h"
#include "zirta/platform/open_uri.h"
#include "zirta/platform/process.h"

namespace zirta::platform {

namespace {

constexpr std::array<std::string_view, 5> kLoginShells = {"bash", "zsh", "ksh", "dash", "sh"};
constexpr const char* kFallbackShell = "/bin/bash";
constexpr const char* kTerminal = "x-terminal-emulator";

// A path that an interpreter line can hold as it is: absolute, no white space or control
// character.
bool plainAbsolutePath(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  for (unsigned char c : path) {
    if (c <= ' ' || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

std::string interpreterLineFor(std::string_view loginShell) {
  std::string shell = kFallbackShell;
  if (plainAbsolutePath(loginShell)) {
    std::string_view name = loginShell.substr(loginShell.rfind('/') + 1);
    for (std::string_view known : kLoginShells) {
      if (name == known) shell = std::string(loginShell);
    }
  }
  return "#!" + shell + " -l";
}

std::string interpreterLine() {
  const passwd* pw = getpwuid(getuid());
  return interpreterLineFor(pw != nullptr && pw->pw_shell != nullptr ? pw->pw_shell : "");
}

bool openInTerminal(const std::filesystem::path& script) {
  if (!hasDisplay()) return false;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::vector<std::string> candidates;
  std::string_view folders = path;
  while (!folders.empty()) {
    size_t colon = folders.find(':');
    std::string_view folder = folders.substr(0, colon);
    // An empty entry means the current folder, which is nobody's choice of terminal.
    if (!folder.empty() && folder.front() == '/') {
      candidates.push_back(std::string(folder) + "/" + kTerminal);
    }
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
  }
  std::optional<std::string> terminal = firstExisting(candidates);
  return terminal && startDetached(*terminal, {"-e", script.string()});
}

}  // namespace zirta::platform
