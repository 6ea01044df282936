// Feeds arbitrary bytes to the release manifest reader, with a fixed key and download folder, and
// to the version comparison. A release it gives must lie in the folder with a lower-case digest;
// no two versions are each newer than the other, and a number too large to read counts as 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zirta/update/release_manifest.h"
#include "zirta/update/remote_updater.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kPrefix = "https://orlea.example/projects/orlea/download/";
  constexpr std::string_view kKey = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
  if (auto release = zirta::readReleaseManifest(bytes, kPrefix, kKey)) {
    if (!release->url.starts_with(kPrefix)) std::abort();
    for (char c : release->sha256) {
      if (c >= 'A' && c <= 'Z') std::abort();
    }
  }
  const size_t cut = bytes.find('|');
  if (cut != std::string_view::npos) {
    std::string_view a = bytes.substr(0, cut);
    std::string_view b = bytes.substr(cut + 1);
    if (zirta::RemoteUpdater::newer(a, b) && zirta::RemoteUpdater::newer(b, a)) std::abort();
    if (zirta::RemoteUpdater::newer(a, a)) std::abort();
  }
  if (zirta::RemoteUpdater::newer("99999999999999999999", "0")) std::abort();
  return 0;
}
