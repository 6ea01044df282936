// Fuzzes the readers of a project's files: package.json dependency names, the .env line reader,
// the Git configuration's hosts and the user-dirs.dirs reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/platform/documents.h"
#include "zirta/projects/constellations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& name : zirta::dependencyNames(text)) (void)name.size();
  for (const std::string& name : zirta::envNamesOfText(text)) {
    if (name.find('\n') != std::string::npos) __builtin_trap();
  }
  (void)zirta::gitHosts(text);
  (void)zirta::platform::documentsFolderFrom(text, "/home/anna");
  return 0;
}
