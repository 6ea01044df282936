// Feeds arbitrary bytes to the star history as its file: the snapshots read from it go through
// the incidents, and a refresh records over it, after which the file written must read back as
// a history whose every snapshot has a time within the fourteen days before the refresh (unless
// the last snapshot was recent and nothing was written).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "zirta/platform/files.h"
#include "zirta/stars/star_history.h"

namespace {

const std::filesystem::path& fuzzHome() {
  static const std::filesystem::path home = [] {
    char pattern[] = "/tmp/star-history-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    // Removed when the fuzzer exits: nothing is left in /tmp.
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
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)zirta::incidents(zirta::historyFrom(text)).dump();

  const std::filesystem::path& home = fuzzHome();
  const std::filesystem::path path = zirta::historyPath(home);
  std::error_code ec;
  std::filesystem::remove(path.string() + ".corrupt", ec);
  if (!zirta::platform::writeFileAtomically(path, text)) std::abort();
  const double now = 1.8e9;
  zirta::Beacon star;
  star.id = "github";
  star.light = zirta::Light::kBroken;
  zirta::recordHistory({star}, home, now);
  // A snapshot taken less than ten minutes before leaves the file as it was.
  if (zirta::platform::readFile(path) == text) return 0;
  nlohmann::json after = zirta::loadHistory(home);
  if (after.empty()) std::abort();
  for (const nlohmann::json& snapshot : after) {
    auto t = snapshot.find("t");
    if (t == snapshot.end() || !t->is_number()) std::abort();
    double time = t->get<double>();
    if (!(time > now - zirta::kHistoryKeep && time <= now)) std::abort();
  }
  (void)zirta::incidents(after).dump();
  return 0;
}
