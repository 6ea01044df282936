// The installation benchmark. A release-channel copy of the bundle this build assembled is
// installed as 1.0 in a throw-away home, signed with a throw-away team key; the same bundle,
// renumbered 1.1 and signed by that team, is packed as a release image and served with its signed
// manifest from a loopback server. Then, in one run, it times RemoteUpdater::install() of that
// release (download, digest, image gate, unpacking, signature checks, swap) against the floor of
// any installation of that image: `curl -o` of the same address plus `tar -xzf` of the file, and
// prints the ratio.
//
//   zirta-bench-update
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "testing/loopback_server.h"
#include "testing/private_bus.h"
#include "testing/tar_image.h"
#include "testing/temp_home.h"
#include "testing/test_bundle.h"
#include "zirta/platform/process.h"
#include "zirta/update/code_signature.h"
#include "zirta/update/release_manifest.h"
#include "zirta/update/remote_updater.h"

namespace {

using namespace zirta;
namespace fs = std::filesystem;

constexpr const char* kFolder = "/projects/orlea/download/";
constexpr const char* kImageName = "Orlea-1.1.tar.gz";

double secondsOf(const std::function<bool()>& work, bool* ok) {
  const auto start = std::chrono::steady_clock::now();
  *ok = work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int fail(const std::string& why) {
  std::fprintf(stderr, "zirta-bench-update: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main() {
  testing::TempHome home;
  const auto team = newSigningKey();
  const auto releaseKey = newSigningKey();
  if (!team || !releaseKey) return fail("libsodium non parte");
  const fs::path installed = installedApp(home.path());
  const fs::path stage = home.path() / "stage" / kBundleName;
  if (!testing::copyBuiltBundle(installed, testing::bundleValues(100, "release", "1.0")) ||
      !testing::copyBuiltBundle(stage, testing::bundleValues(101, "release", "1.1")) ||
      !signBundle(installed, *team, nullptr) || !signBundle(stage, *team, nullptr)) {
    return fail("bundle della build non copiato o non firmato");
  }
  const std::string image = testing::packFolder(stage);
  if (image.empty()) return fail("immagine non creata");

  std::string manifest;
  std::mutex mutex;
  testing::LoopbackServer server([&](const testing::Request& request) {
    std::lock_guard guard(mutex);
    if (request.target == std::string(kFolder) + kImageName) return testing::Reply{200, image};
    if (request.target == std::string(kFolder) + "latest.json")
      return testing::Reply{200, manifest};
    return testing::Reply{404, "{}"};
  });
  const std::string url = server.root() + kFolder + kImageName;
  {
    std::lock_guard guard(mutex);
    manifest = releaseManifest({"1.1", url, sha256Hex(image), ""}, *releaseKey);
  }

  // The announcement goes to a bus of our own, where nobody listens.
  testing::PrivateBus bus;
  testing::ScopedBusAddress useBus(bus.started() ? bus.address() : "unix:path=/nonexistent");
  RemoteUpdater updater(server.root(), publicKeyText(releaseKey->publicKey()),
                        RunningCopy::at(bundleExecutable(installed)), home.path());
  updater.check();
  if (!updater.available()) return fail("nessuna release trovata: " + updater.status());

  bool ok = false;
  const double install = secondsOf([&] { return updater.install(); }, &ok);
  if (!ok) return fail("installazione non riuscita: " + updater.status());

  const fs::path file = home.path() / "curl" / "Orlea.tar.gz";
  const fs::path unpacked = home.path() / "curl" / "mnt";
  fs::create_directories(unpacked);
  const double floor = secondsOf(
      [&] {
        return platform::runProcess("/usr/bin/curl", {"-s", "-f", "-o", file.string(), url}, 300)
                       .status == 0 &&
               platform::runProcess("/usr/bin/tar",
                                    {"-xzf", file.string(), "-C", unpacked.string()}, 300)
                       .status == 0;
      },
      &ok);
  if (!ok) return fail("curl o tar non riusciti");

  std::printf("immagine: %.1f MB\n", static_cast<double>(image.size()) / 1e6);
  std::printf("install() di Orlea 1.1:  %.0f ms\n", install * 1000);
  std::printf("curl -o + tar -xzf:      %.0f ms\n", floor * 1000);
  std::printf("rapporto: %.2f (obiettivo: al massimo 3)\n", install / floor);
  return 0;
}
