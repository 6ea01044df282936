// Feeds arbitrary bytes to the readers of Claude's two configuration files, which other programs
// write: the input is split at its first NUL byte into .claude/settings.json and .claude.json.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "zirta/platform/files.h"
#include "zirta/stars/catalog.h"

namespace {

char folder[] = "/tmp/zirta-catalog-fuzz-XXXXXX";

// A throw-away home, removed when the fuzzer exits.
std::filesystem::path home() {
  static const bool made = [] {
    if (mkdtemp(folder) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)made;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t split = text.find('\0');
  std::string_view settings = text.substr(0, split);
  std::string_view config = split == std::string_view::npos ? "" : text.substr(split + 1);
  zirta::platform::writeFileAtomically(home() / ".claude" / "settings.json", settings);
  zirta::platform::writeFileAtomically(home() / ".claude.json", config);
  std::set<std::string> names = zirta::claudeConnections(home());
  zirta::starServices(zirta::Settings{}, names);
  return 0;
}
