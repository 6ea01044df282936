// Feeds arbitrary bytes as the preference store's file (any process, or the user by hand, may
// have written it) to the store's reader and to the settings read from it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "zirta/core/settings.h"
#include "zirta/platform/preferences.h"

namespace {

std::filesystem::path home;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/dev/shm/zirta-settings-XXXXXX";
  if (mkdtemp(folder) == nullptr) abort();
  home = folder;
  std::filesystem::create_directories(zirta::platform::Preferences(home).path().parent_path());
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zirta::platform::Preferences store(home);
  std::ofstream(store.path(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  store.all();
  store.get("alerts");
  zirta::Settings::current(store);
  return 0;
}
