/*
 * Tests the manifest rules against a table of malformed texts, and tests signed bundles built in a
 * temporary home. The fixture makes a fresh key and signs a small bundle before each test. The
 * defect table rewrites and re-signs the bundle before each case, so a failing signingTeam comes
 * from that case's damage alone. resign signs any manifest with the right key, so the reader's
 * manifest rules are tested behind a valid signature.
 */
#include "zirta/update/code_signature.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "testing/temp_home.h"
#include "testing/test_bundle.h"
#include "zirta/platform/files.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;

// A well-formed digest of 64 lower-case hex digits that matches no file; only the form checks of
// parseManifest need it.
const std::string kDigest(64, 'a');

// Writes `manifest` as the bundle's manifest, signed by `key`, so that only the manifest's own
// form decides.
void resign(const fs::path& app, const SigningKey& key, const std::string& manifest) {
  // Signs the text as signBundle would, but leaves team.pub and the bundle's files untouched.
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(manifest.data()),
                       manifest.size(), key.secret.data());
  platform::writeFileAtomically(app / kSignatureFolder / "manifest", manifest);
  platform::writeFileAtomically(app / kSignatureFolder / "manifest.sig",
                                std::string(reinterpret_cast<char*>(signature), sizeof signature));
}

TEST(Manifest, AcceptsOnlySortedRelativePathsOutsideTheSignatureFolder) {
  // The space in "a b" belongs to the path, and writing the entries back must give the same text
  // byte for byte.
  const std::string ok = kDigest + "  Contents/Info.plist\n" + kDigest + "  Contents/MacOS/a b\n";
  auto entries = parseManifest(ok);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[1].path, "Contents/MacOS/a b");
  EXPECT_EQ(manifestText(*entries), ok);
  // An empty manifest is valid and lists no files.
  EXPECT_TRUE(parseManifest(""));

  const std::string refused[] = {
      kDigest + "  Contents/b\n" + kDigest + "  Contents/a\n",  // unsorted
      kDigest + "  Contents/a\n" + kDigest + "  Contents/a\n",  // repeated
      kDigest + "  /etc/passwd\n",                              // absolute
      kDigest + "  Contents/../../x\n",                         // ..
      kDigest + "  Contents/./x\n",                             // .
      kDigest + "  Contents//x\n",                              // empty part
      kDigest + "  Contents/x/\n",                              // empty last part
      kDigest + "  Contents/_CodeSignature/team.pub\n",         // the signature itself
      kDigest + "  Contents/a",                                 // no line feed
      std::string(64, 'A') + "  Contents/a\n",                  // capitals
      std::string(63, 'a') + "  Contents/a\n",                  // short digest
      kDigest + " Contents/a\n",                                // one space
      kDigest + "  \n",                                         // no path
      kDigest + "  Contents/a" + std::string(1, '\0') + "b\n",  // NUL
      "\n",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseManifest(text));
  }
}

class SignedBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = *newSigningKey();
    app_ = home_.path() / "Orlea Zirta.app";
    testing::writeSmallBundle(app_, testing::bundleValues(8));
    std::string problem;
    // Signing in SetUp means every test starts from a bundle signed with key_.
    ASSERT_TRUE(signBundle(app_, key_, &problem)) << problem;
  }
  std::string team() const { return teamOf(key_.publicKey()); }

  testing::TempHome home_;
  SigningKey key_;
  fs::path app_;
};

TEST_F(SignedBundle, HasTheTeamOfItsKey) {
  EXPECT_EQ(signingTeam(app_), team());
  // Sixteen hex digits, taken from the first 8 bytes of the digest.
  EXPECT_EQ(team().size(), 16u);
  // Another key signs for another team; signing again replaces the signature.
  SigningKey other = *newSigningKey();
  ASSERT_TRUE(signBundle(app_, other, nullptr));
  EXPECT_EQ(signingTeam(app_), teamOf(other.publicKey()));
  EXPECT_NE(teamOf(other.publicKey()), team());
  // The manifest lists every file with its digest.
  auto manifest = platform::readFile(app_ / kSignatureFolder / "manifest");
  // Expects three lines in byte order, Info.plist, MacOS/zirta and Web/index.html, with nothing
  // from the signature folder.
  EXPECT_EQ(*manifest, sha256Hex(*platform::readFile(app_ / "Contents/Info.plist")) +
                           "  Contents/Info.plist\n" +
                           sha256Hex(*platform::readFile(bundleExecutable(app_))) +
                           "  Contents/MacOS/zirta\n" + sha256Hex("<p>Orlea</p>\n") +
                           "  Contents/Resources/Web/index.html\n");
}

TEST_F(SignedBundle, AnyDefectMeansNoTeam) {
  const fs::path web = app_ / "Contents/Resources/Web";
  const fs::path signature = app_ / kSignatureFolder;
  // The manifest text of the freshly signed bundle, which the re-signing cases reuse.
  const std::string listed = *platform::readFile(signature / "manifest");
  struct Case {
    const char* defect;
    std::function<void()> make;
  } cases[] = {
      {"a changed file", [&] { std::ofstream(web / "index.html", std::ios::app) << "x"; }},
      {"an unlisted file", [&] { std::ofstream(app_ / "Contents/MacOS/libextra.so") << "x"; }},
      {"a missing file", [&] { fs::remove(web / "index.html"); }},
      {"a link to a listed file", [&] { fs::create_symlink("index.html", web / "link.html"); }},
      {"a link to a folder", [&] { fs::create_symlink("/etc", app_ / "Contents/etc"); }},
      {"a pipe", [&] { mkfifo((web / "pipe").c_str(), 0600); }},
      {"a file beside the signature", [&] { std::ofstream(signature / "other") << "x"; }},
      {"a short key", [&] { fs::resize_file(signature / "team.pub", 31); }},
      {"a long key", [&] { std::ofstream(signature / "team.pub", std::ios::app) << "x"; }},
      {"a short signature", [&] { fs::resize_file(signature / "manifest.sig", 63); }},
      {"no signature", [&] { fs::remove(signature / "manifest.sig"); }},
      {"another key",
       [&] {
         SigningKey other = *newSigningKey();
         const auto publicKey = other.publicKey();
         platform::writeFileAtomically(
             signature / "team.pub",
             std::string(reinterpret_cast<const char*>(publicKey.data()), publicKey.size()));
       }},
      {"a manifest line out of order, signed",
       [&] {
         // The lines of the right files, the last two swapped.
         const size_t second = listed.find('\n') + 1;
         // second and third are the offsets where the second and third lines begin. Joining the
         // first, third and second lines swaps the last two, keeping the same paths, so only the
         // order rule can refuse it.
         const size_t third = listed.find('\n', second) + 1;
         resign(app_, key_,
                listed.substr(0, second) + listed.substr(third) +
                    listed.substr(second, third - second));
       }},
      {"a manifest naming a file outside, signed",
       [&] {
         // The extra path starts with "..", so it must be refused even though the file it names
         // exists and matches its digest.
         resign(app_, key_, listed + sha256Hex("x") + "  ../outside\n");
         std::ofstream(home_.path() / "outside") << "x";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defect);
    // Each case starts from a freshly written, re-signed bundle that is shown to verify, and the
    // bundle is removed afterwards, so defects never pile up.
    testing::writeSmallBundle(app_, testing::bundleValues(8));
    fs::remove_all(signature);
    ASSERT_TRUE(signBundle(app_, key_, nullptr));
    ASSERT_EQ(signingTeam(app_), team());
    c.make();
    EXPECT_FALSE(signingTeam(app_));
    fs::remove_all(app_);
  }
}

TEST_F(SignedBundle, ABundleThatIsALinkOrHoldsOneIsNeitherSignedNorChecked) {
  const fs::path link = home_.path() / "Link.app";
  // The files behind the link are correctly signed, so the link alone must make the check fail.
  fs::create_symlink(app_, link);
  EXPECT_FALSE(signingTeam(link));

  // A relative link inside the bundle must stop signBundle, and the problem must name its path
  // relative to the bundle.
  fs::create_symlink("zirta", app_ / "Contents/MacOS/zirta-link");
  std::string problem;
  EXPECT_FALSE(signBundle(app_, key_, &problem));
  EXPECT_NE(problem.find("Contents/MacOS/zirta-link"), std::string::npos) << problem;
}

TEST(SigningKey, IsWrittenForItsOwnerOnlyAndNeverOverAnotherFile) {
  testing::TempHome home;
  const fs::path file = home.path() / "team.key";
  SigningKey key = *newSigningKey();
  ASSERT_TRUE(writeSigningKey(file, key));
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // Only the owner's read and write bits may be set.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  // A second write to an existing file is refused, leaving the first key in place.
  EXPECT_FALSE(writeSigningKey(file, *newSigningKey()));
  auto read = readSigningKey(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->secret, key.secret);
  // A 63-byte file is one byte short of a key, so reading it gives nothing.
  home.write("short.key", std::string(63, 'k'));
  EXPECT_FALSE(readSigningKey(home.path() / "short.key"));
}

}  // namespace
}  // namespace zirta
