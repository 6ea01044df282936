/*
 * Tests RemoteUpdater against a loopback site that serves, for each path, whatever the test last
 * put there. A release copy 1.0 sits in a throw-away home, signed by a team key. offer publishes
 * an image and a manifest signed by a separate release key. Each test calls check first and then
 * install, and inspects the status text, available, notifications on a private bus, the requests
 * the site received and a digest of the installed tree. Failed installations must leave that tree
 * unchanged. The version comparison is tested apart as a static function.
 */
#include "zirta/update/remote_updater.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <mutex>

#include "testing/loopback_server.h"
#include "testing/private_bus.h"
#include "testing/tar_image.h"
#include "testing/temp_home.h"
#include "testing/test_bundle.h"
#include "zirta/platform/bus_stand_in.h"
#include "zirta/platform/files.h"
#include "zirta/update/background_agent.h"
#include "zirta/update/code_signature.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;

// The same folder the updater appends to the site, so paths put here are the ones it asks for.
constexpr const char* kFolder = "/projects/orlea/download/";
constexpr const char* kImageName = "Orlea-1.1.tar.gz";

// A site on loopback that serves whatever the test last put there, by path.
class Site {
 public:
  // The handler runs on the server's side while the test calls put, so both sides take mutex_;
  // unknown paths get 404 with "{}".
  Site()
      : server_([this](const testing::Request& request) {
          std::lock_guard guard(mutex_);
          auto it = replies_.find(request.target);
          return it == replies_.end() ? testing::Reply{404, "{}"} : it->second;
        }) {}
  std::string root() const { return server_.root(); }
  std::string url(const std::string& name) const { return root() + kFolder + name; }
  void put(const std::string& name, testing::Reply reply) {
    std::lock_guard guard(mutex_);
    // Keys are full request targets, kFolder included, matching request.target in the handler.
    replies_[std::string(kFolder) + name] = std::move(reply);
  }
  std::vector<testing::Request> requests() { return server_.requests(); }

 private:
  std::mutex mutex_;
  std::map<std::string, testing::Reply> replies_;
  // Declared last, the server is built after the mutex and map its handler reads and destroyed
  // before them.
  testing::LoopbackServer server_;
};

// A release copy 1.0 installed in a throw-away home, and a site that offers 1.1.
class RemoteUpdates : public ::testing::Test {
 protected:
  void SetUp() override {
    // Announcements go to a bus of the test's own, where nobody shows them.
    ASSERT_TRUE(bus_.started());
    // Two keys: team_ signs bundles, checked by install against the running copy; releaseKey_
    // signs manifests, checked by check.
    team_ = *newSigningKey();
    releaseKey_ = *newSigningKey();
    // The "release" channel makes enabled() true for the installed copy.
    testing::writeSmallBundle(installed(), testing::bundleValues(100, "release", "1.0"));
    ASSERT_TRUE(signBundle(installed(), team_, nullptr));
  }
  fs::path installed() const { return installedApp(home_.path()); }
  RunningCopy copy() const { return RunningCopy::at(bundleExecutable(installed())); }
  // A fresh updater per call, so no available release, status or announcement carries over between
  // cases.
  RemoteUpdater updater() const {
    return RemoteUpdater(site_.root(), publicKeyText(releaseKey_.publicKey()), copy(),
                         home_.path());
  }

  // An image of a small bundle with these values signed by `team`, or by the team when empty.
  std::string bundleImage(const BundleInfo& info, const SigningKey* team = nullptr) {
    const fs::path app = home_.path() / "stage" / kBundleName;
    fs::remove_all(app);
    testing::writeSmallBundle(app, info);
    // The page names the version, so images of different versions differ in their bytes.
    std::ofstream(app / "Contents/Resources/Web/index.html") << "<p>" << *info.shortVersion << "\n";
    signBundle(app, team != nullptr ? *team : team_, nullptr);
    return testing::packFolder(app);
  }
  // Serves `image` under kImageName and a manifest for it with `sha256` (its own by default).
  void offer(const std::string& image, testing::Reply imageReply = {},
             std::optional<std::string> sha256 = std::nullopt) {
    // Only the body is set here; the status and other reply fields come from the caller.
    imageReply.body = image;
    site_.put(kImageName, imageReply);
    // The manifest always names 1.1, whatever version the bundle holds, so a bundle of another
    // version reaches install's own version check.
    site_.put("latest.json",
              {200, releaseManifest({"1.1", site_.url(kImageName),
                                     sha256.value_or(sha256Hex(image)), "Più calma."},
                                    releaseKey_)});
  }

  testing::PrivateBus bus_;
  // Points notifications at the private bus for the whole test.
  testing::ScopedBusAddress useBus_{bus_.address()};
  testing::TempHome home_;
  Site site_;
  SigningKey team_;
  SigningKey releaseKey_;
};

TEST_F(RemoteUpdates, ACheckFindsANewerReleaseAndAnnouncesItOnce) {
  // Owns the notification service name on the private bus and records each call made to it.
  auto notifications = platform::BusStandIn::own(bus_.address(), "org.freedesktop.Notifications");
  ASSERT_TRUE(notifications);
  offer(bundleImage(testing::bundleValues(101, "release", "1.1")));

  RemoteUpdater updates = updater();
  EXPECT_EQ(updates.status(), "");
  updates.check();
  EXPECT_EQ(updates.status(), "disponibile Orlea 1.1");
  ASSERT_TRUE(updates.available());
  EXPECT_EQ(updates.available()->version, "1.1");
  EXPECT_EQ(updates.available()->notes, "Più calma.");
  // The same version again: available already names 1.1, so check announces nothing.
  updates.check();
  auto calls = notifications->calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find("'Orlea 1.1 è pronta', 'Più calma.'"), std::string::npos) << calls[0];

  auto requests = site_.requests();
  // Two requests, both for the manifest; check never downloads the image.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, std::string(kFolder) + "latest.json");
  // The user agent carries the running copy's version, 1.0.
  EXPECT_EQ(requests[0].headers["user-agent"], "Orlea/1.0");
  EXPECT_EQ(requests[0].headers["cache-control"], "no-cache");

  // The scene sees what the check found.
  const nlohmann::json state = updateJSON(copy(), updates);
  EXPECT_EQ(state["stato"], "disponibile Orlea 1.1");
  EXPECT_EQ(state["disponibile"], "1.1");
  EXPECT_EQ(state["note"], "Più calma.");

  // The same version published again: nothing newer.
  site_.put("latest.json",
            {200, releaseManifest({"1.0", site_.url(kImageName), std::string(64, 'a'), ""},
                                  releaseKey_)});
  // 1.0 is not newer than the installed 1.0, so check clears available and reports up to date.
  updates.check();
  EXPECT_EQ(updates.status(), "hai l'ultima versione (1.0)");
  EXPECT_FALSE(updates.available());
  EXPECT_EQ(notifications->calls().size(), 1u);
}

TEST_F(RemoteUpdates, ABadManifestKeepsWhatTheLastCheckFound) {
  offer(bundleImage(testing::bundleValues(101, "release", "1.1")));
  RemoteUpdater updates = updater();
  updates.check();
  ASSERT_TRUE(updates.available());
  for (testing::Reply bad : {testing::Reply{200, "not json"}, testing::Reply{404, "{}"},
                             testing::Reply{200, std::string(70 << 10, ' ') + "{}"}}) {
    SCOPED_TRACE(bad.body.substr(0, 20));
    site_.put("latest.json", bad);
    updates.check();
    // A failed check changes only the status; the release found before stays available.
    EXPECT_EQ(updates.status(), "nessuna versione pubblicata");
    ASSERT_TRUE(updates.available());
    EXPECT_EQ(updates.available()->version, "1.1");
  }
}

TEST_F(RemoteUpdates, InstallPutsTheCheckedReleaseInPlaceAndItRuns) {
  // The real program, installed as 1.0 and published as 1.1.
  fs::remove_all(installed());
  ASSERT_TRUE(testing::copyBuiltBundle(installed(), testing::bundleValues(100, "release", "1.0")));
  ASSERT_TRUE(signBundle(installed(), team_, nullptr));
  const fs::path stage = home_.path() / "stage" / kBundleName;
  ASSERT_TRUE(testing::copyBuiltBundle(stage, testing::bundleValues(101, "release", "1.1")));
  ASSERT_TRUE(signBundle(stage, team_, nullptr));
  offer(testing::packFolder(stage));

  RemoteUpdater updates = updater();
  // With no check yet, available is empty and install refuses at once.
  EXPECT_FALSE(updates.install()) << "nothing found yet";
  updates.check();
  EXPECT_TRUE(updates.install()) << updates.status();
  EXPECT_EQ(updates.status(), "installata Orlea 1.1");
  EXPECT_FALSE(updates.busy());
  EXPECT_EQ(shortVersion(installed()), "1.1");
  // Equal tree digests show the installed copy is exactly the staged bundle.
  EXPECT_EQ(testing::treeDigest(installed()), testing::treeDigest(stage));
  EXPECT_EQ(updateJSON(copy(), updates)["versione"], "1.1");
  // The installed program is run on the private bus to show the new copy starts.
  testing::RunResult listed =
      testing::runProgram(bundleExecutable(installed()).string(), {"--elenco"}, home_.path(),
                          {{"DBUS_SESSION_BUS_ADDRESS", bus_.address()}});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("Da leggere e da rispondere: 0"), std::string::npos) << listed.out;
}

TEST_F(RemoteUpdates, EveryFailedInstallationSaysWhyAndLeavesTheInstalledCopyAlone) {
  const auto before = testing::treeDigest(installed());
  const std::string image = bundleImage(testing::bundleValues(101, "release", "1.1"));
  SigningKey stranger = *newSigningKey();
  BundleInfo otherIdentifier = testing::bundleValues(101, "release", "1.1");
  otherIdentifier.identifier = "local.altro";
  using testing::TarEntry;
  // Builds a gzipped tar holding the bundle folder and an Info.plist, then the extra entries; per
  // tar type flags, '5' is a folder, '0' a file, '1' a hard link and '2' a symbolic link.
  auto tarImage = [](std::vector<TarEntry> extra) {
    std::vector<TarEntry> entries = {{"Orlea Zirta.app/", '5'},
                                     {"Orlea Zirta.app/Contents/Info.plist", '0', "<plist/>"}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    return testing::gzipped(testing::tarArchive(entries));
  };
  struct Case {
    const char* what;
    std::function<void()> serve;
    const char* status;
  } cases[] = {
      {"another digest", [&] { offer(image, {}, std::string(64, 'b')); },
       "il file scaricato non corrisponde"},
      {"a missing image", [&] { offer(image, {404}); }, "download non riuscito"},
      {"a body cut short",
       [&] {
         offer(image, {200, "", 0, {}, 1000});
       },
       "download non riuscito"},
      {"a cut gzip stream", [&] { offer(image.substr(0, image.size() / 2)); }, "DMG non apribile"},
      {"a symbolic link",
       [&] {
         offer(tarImage({{"Orlea Zirta.app/l", '2', "", "/etc"}}));
       },
       "DMG non apribile"},
      {"a hard link",
       [&] {
         offer(tarImage({{"Orlea Zirta.app/h", '1', "", "/etc/passwd"}}));
       },
       "DMG non apribile"},
      {"an absolute name",
       [&] {
         offer(tarImage({{"/tmp/x", '0', "x"}}));
       },
       "DMG non apribile"},
      {"a name with ..",
       [&] {
         offer(tarImage({{"Orlea Zirta.app/../x", '0', "x"}}));
       },
       "DMG non apribile"},
      {"not an archive", [&] { offer(testing::gzipped("ciao")); }, "DMG non apribile"},
      {"another identifier", [&] { offer(bundleImage(otherIdentifier)); },
       "versione inattesa nel DMG"},
      {"another version", [&] { offer(bundleImage(testing::bundleValues(101, "release", "1.2"))); },
       "versione inattesa nel DMG"},
      {"another team",
       [&] { offer(bundleImage(testing::bundleValues(101, "release", "1.1"), &stranger)); },
       "versione inattesa nel DMG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.serve();
    // A fresh updater per case; check must report 1.1 first, so the status then comes from install
    // alone.
    RemoteUpdater updates = updater();
    updates.check();
    ASSERT_EQ(updates.status(), "disponibile Orlea 1.1");
    EXPECT_FALSE(updates.install());
    EXPECT_EQ(updates.status(), c.status);
    EXPECT_FALSE(updates.busy());
    // Whatever failed, the installed tree keeps the digest it had before the case.
    EXPECT_EQ(testing::treeDigest(installed()), before);
  }
}

TEST_F(RemoteUpdates, ADownloadThatTakesTooLongFails) {
  offer(bundleImage(testing::bundleValues(101, "release", "1.1")), {200, "", 3});
  RemoteUpdater updates = updater();
  // Only the image is held to 0.5 seconds; the manifest keeps its own default limit, so check
  // still succeeds.
  updates.limits.imageTimeout = 0.5;
  updates.check();
  EXPECT_FALSE(updates.install());
  EXPECT_EQ(updates.status(), "download non riuscito");
}

TEST_F(RemoteUpdates, ALocalCopyNeverAsks) {
  // A local-channel copy: enabled() is false, so check returns before any fetch and no status is
  // set.
  testing::setBundleInfo(installed(), testing::bundleValues(100, "local", "1.0"));
  offer(bundleImage(testing::bundleValues(101, "release", "1.1")));
  RemoteUpdater updates = updater();
  EXPECT_FALSE(updates.enabled());
  updates.check();
  EXPECT_EQ(updates.status(), "");
  EXPECT_TRUE(site_.requests().empty());
}

// Traces: "1.10" vs "1.9" compares 10 with 9; "1.2" vs "1.2.0" pads with 0 and ties, so it is not
// newer. "1..3" skips the empty piece and becomes [1, 3]. "+2" reads as 2. "" has no pieces, which
// counts as 0. "99999999999999999999" does not fit in int64_t, so it counts as 0.
TEST(Versions, CompareNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  } cases[] = {
      {"1.10", "1.9", true},
      {"1.9", "1.10", false},
      {"1.2", "1.2.0", false},
      {"1.2.0", "1.2", false},
      {"1.2.1", "1.2", true},
      {"1.2.beta", "1.2.0", false},
      {"2", "1.99.99", true},
      {"1..3", "1.2", true},
      {"+2", "1", true},
      {"-1", "0", false},
      {"0", "-1", true},
      {"", "0", false},
      {"99999999999999999999", "1", false},
      {"1.99999999999999999999", "1.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(RemoteUpdater::newer(c.a, c.b), c.newer);
  }
}

}  // namespace
}  // namespace zirta
