// Feeds arbitrary bytes as "letture-fallite.json", a file any process of ours may have left
// half-written or another program may have put there: reading it, recording a failure over it
// (which prunes and rewrites it) and reading it again must keep the failure just recorded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "zirta/core/reading_cache.h"
#include "zirta/platform/files.h"

namespace {

// A throw-away home, removed when the fuzzer exits.
const std::filesystem::path& fuzzHome() {
  static const std::filesystem::path home = [] {
    char pattern[] = "/tmp/failed-readings-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    static std::string kept = made;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(kept, ignored);
    });
    return std::filesystem::path(made);
  }();
  return home;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zirta::ReadingCache& cache = zirta::ReadingCache::of(fuzzHome());
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!zirta::platform::writeFileAtomically(cache.failedPath(), text)) std::abort();
  (void)cache.failures();
  constexpr double now = 1.8e9;
  cache.markFailed("claude", "Messaggi|Anna|1799990000|1", now);
  const auto after = cache.failures();
  auto it = after.find("claude|Messaggi|Anna|1799990000|1");
  if (it == after.end() || it->second != now) std::abort();
  return 0;
}
