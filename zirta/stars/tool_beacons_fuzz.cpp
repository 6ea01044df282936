// Feeds arbitrary bytes to the readers of what the gh and vercel tools print. The input is split
// at its first NUL byte: before it, the repository listing (and, for vercel, the project
// listing); after it, the run listing answered for every repository the first part names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zirta/stars/tool_beacons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t split = text.find('\0');
  std::string listing(text.substr(0, split));
  std::string runs(split == std::string_view::npos ? "" : text.substr(split + 1));
  const double now = 1.8e9;
  zirta::githubBeaconFrom(
      listing, [&](const std::string&) { return runs; }, now)
      .json()
      .dump();
  zirta::vercelBeaconFrom(listing, now).json().dump();
  return 0;
}
