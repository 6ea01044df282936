// Feeds arbitrary bytes to the release manifest reader, with a fixed key and download folder, and
// to the version comparison. A release it gives must lie in the folder with a lower-case digest;
// no two versions are each newer than the other, and a number too large to read counts as 0.
#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zirta/update/release_manifest.h"
#include "zirta/update/remote_updater.h"

namespace {

// The release key of the seed corpus, made as tools/fuzz_seeds.cpp makes it (from 32 bytes of
// 'o'), so that the seeds' signed manifests lead past the signature check.
const std::string& releaseKey() {
  static const std::string key = [] {
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed;
    seed.fill('o');
    std::array<unsigned char, 32> publicKey;
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey.data(), secret, seed.data());
    return zirta::publicKeyText(publicKey);
  }();
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kPrefix = "https://orlea.example/projects/orlea/download/";
  if (auto release = zirta::readReleaseManifest(bytes, kPrefix, releaseKey())) {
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
