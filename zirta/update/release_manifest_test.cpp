/*
 * Tests that readReleaseManifest returns exactly the Release a manifest was signed over, and
 * nothing for a malformed, unsigned or altered manifest. Each test gets a fresh signing key from
 * the fixture. Cases are made by signing a Release with releaseManifest and then, through edited,
 * changing one JSON key after signing, so each case holds one defect. Notes are judged apart: a
 * bad notes signature empties the notes but keeps the release. The last test runs the zirta-sign
 * tool as a separate program and reads its output back with the same reader.
 */
#include "zirta/update/release_manifest.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "testing/temp_home.h"
#include "zirta/platform/files.h"

namespace zirta {
namespace {

// The folder that every release url must lie under; it is the prefix passed to every
// readReleaseManifest call here.
const std::string kPrefix = "https://orlea.example/projects/orlea/download/";

class ReleaseManifest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test, so no test shares a key with another; the dereference assumes
    // newSigningKey produced one.
    key_ = *newSigningKey();
    publicKey_ = publicKeyText(key_.publicKey());
  }
  Release release() const {
    // The notes hold a non-ASCII character, so the signed text must come back byte for byte
    // through JSON.
    return {"1.1", kPrefix + "Orlea-1.1.tar.gz", std::string(64, 'a'), "Novità"};
  }
  // The manifest of release() with one key changed after signing (or removed when null).
  std::string edited(const char* key, const nlohmann::json& value) const {
    // A null value selects removal, so this helper cannot set a key to JSON null.
    auto manifest = nlohmann::json::parse(releaseManifest(release(), key_));
    if (value.is_null()) {
      manifest.erase(key);
    } else {
      manifest[key] = value;
    }
    return manifest.dump();
  }
  // A manifest signed over exactly these values.
  std::string signedFor(const Release& r) const { return releaseManifest(r, key_); }

  SigningKey key_;
  std::string publicKey_;
};

TEST_F(ReleaseManifest, ReadsBackWhatTheReleaseToolSigned) {
  // Forty-four characters is padded Base64 for 32 bytes: 32 bytes need ceil(32 / 3) = 11 groups of
  // 4 characters, the last ending in one '='.
  EXPECT_EQ(publicKey_.size(), 44u);
  EXPECT_EQ(readReleaseManifest(releaseManifest(release(), key_), kPrefix, publicKey_), release());
  // A digest in capitals is the same digest.
  Release capitals = release();
  // Signed with an upper-case digest, the manifest reads back equal to release(), whose digest is
  // lower case.
  capitals.sha256 = std::string(64, 'A');
  EXPECT_EQ(readReleaseManifest(signedFor(capitals), kPrefix, publicKey_), release());
  // Notes are optional.
  Release plain = release();
  plain.notes.clear();
  EXPECT_EQ(readReleaseManifest(signedFor(plain), kPrefix, publicKey_), plain);
}

// Notes are shown only under their own signature, for this very release: changed, added,
// unsigned or carried over from another release, they read as empty and the release stands.
TEST_F(ReleaseManifest, KeepsOnlyTheNotesTheReleaseKeySigned) {
  Release withoutNotes = release();
  withoutNotes.notes.clear();
  // The valid notes signature of the 1.1 manifest, kept to be grafted onto a 1.2 manifest below.
  const std::string notesSignature = nlohmann::json::parse(signedFor(release()))["notesSignature"];
  auto unsigned_ = nlohmann::json::parse(signedFor(withoutNotes));
  // Notes added after signing a manifest that had none, so no notes signature exists for them.
  unsigned_["notes"] = "Scarica da http://altrove.example";
  Release other = release();
  other.version = "1.2";
  // A valid 1.2 manifest carrying the 1.1 notes and their genuine signature: the notes signature
  // must bind the version, so these notes read as empty while release 1.2 itself is accepted.
  auto carried = nlohmann::json::parse(signedFor(other));
  carried["notes"] = "Novità";
  carried["notesSignature"] = notesSignature;
  struct Case {
    const char* what;
    std::string manifest;
    Release expected;
  } cases[] = {
      {"signed notes", signedFor(release()), release()},
      {"notes changed after signing", edited("notes", "Scarica da http://altrove.example"),
       withoutNotes},
      {"notes without their signature", edited("notesSignature", nullptr), withoutNotes},
      {"notes added to a manifest without any", unsigned_.dump(), withoutNotes},
      {"a notes signature that is no signature", edited("notesSignature", "x"), withoutNotes},
      {"another release's notes", carried.dump(),
       [&] {
         // The expected result is release 1.2 with its notes emptied.
         Release r = other;
         r.notes.clear();
         return r;
       }()},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case name, since all cases share one assertion.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readReleaseManifest(c.manifest, kPrefix, publicKey_), c.expected);
  }
}

TEST_F(ReleaseManifest, RefusesEveryDefect) {
  // A Base64 signature of only 63 bytes is made by decoding the real signature and encoding its
  // first 63 bytes again.
  const std::string signature = nlohmann::json::parse(signedFor(release()))["signature"];
  unsigned char raw[64];
  size_t length = 0;
  sodium_base642bin(raw, sizeof raw, signature.data(), signature.size(), nullptr, &length, nullptr,
                    sodium_base64_VARIANT_ORIGINAL);
  // ENCODED_LEN counts a terminating NUL: 63 bytes make 21 groups of 4 = 84 characters, plus 1 =
  // 85.
  std::string shortSignature(sodium_base64_ENCODED_LEN(63, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(shortSignature.data(), shortSignature.size(), raw, 63,
                    sodium_base64_VARIANT_ORIGINAL);
  // Drops that NUL so the text is exactly the 84 Base64 characters.
  shortSignature.pop_back();
  Release outside = release();
  // A sibling folder of kPrefix, sharing its origin but not its path.
  outside.url = "https://orlea.example/projects/orlea/altro/Orlea.tar.gz";
  Release dotted = release();
  dotted.url = kPrefix + "../../../../x";
  Release encoded = release();
  // Percent-encoded dots in mixed case, so the reader must decode them before it judges the path.
  encoded.url = kPrefix + "%2E%2e/%2e%2E/x";
  Release invalid = release();
  // A space makes the url no valid address, although it starts with the prefix.
  invalid.url = kPrefix + "a b";
  struct Case {
    const char* what;
    std::string manifest;
  } cases[] = {
      {"not JSON", "version=1.1"},
      {"an array", "[]"},
      {"a version that is a number", edited("version", 1.1)},
      {"notes that are an object", edited("notes", nlohmann::json::object())},
      {"no version", edited("version", nullptr)},
      {"no url", edited("url", nullptr)},
      {"no sha256", edited("sha256", nullptr)},
      {"no signature", edited("signature", nullptr)},
      {"a url outside the folder", signedFor(outside)},
      {"a url climbing out", signedFor(dotted)},
      {"a url climbing out, encoded", signedFor(encoded)},
      {"a url that is no address", signedFor(invalid)},
      {"a signature of other values", edited("version", "1.2")},
      {"another digest", edited("sha256", std::string(64, 'b'))},
      {"Base64 with junk after it", edited("signature", signature + "!!")},
      {"a 63-byte signature", edited("signature", shortSignature)},
      {"over 64 KiB", edited("notes", std::string(65 << 10, 'n'))},
  };
  // Unlike the notes cases, each of these yields no release at all. The last one only grows the
  // notes, to 65 << 10 = 66560 bytes, past 64 KiB = 65536; bad notes alone would only empty them,
  // so the size is what refuses it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readReleaseManifest(c.manifest, kPrefix, publicKey_), std::nullopt);
  }
  // The right manifest with a wrong, short, padded or missing key.
  const std::string good = signedFor(release());
  const std::string otherKey = publicKeyText(newSigningKey()->publicKey());
  for (const std::string& key :
       {otherKey, publicKey_.substr(0, 43), publicKey_ + "=", std::string()}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(readReleaseManifest(good, kPrefix, key), std::nullopt);
  }
}

TEST(ReleaseTool, SignsTheManifestOfAnImageWithTheReleaseKey) {
  testing::TempHome home;
  // The signing tool is expected in the same folder as the main executable.
  const std::string tool =
      (std::filesystem::path(testing::zirtaExe()).parent_path() / "zirta-sign").string();
  const std::string key = (home.path() / "release.key").string();
  // keygen writes the private key to the file and prints the public key on standard output.
  const testing::RunResult made = testing::runProgram(tool, {"keygen", key}, home.path());
  ASSERT_EQ(made.status, 0);
  // The public key is the 44 characters after the first ": " in the tool's output.
  const std::string publicKey = made.out.substr(made.out.find(": ") + 2, 44);
  const std::filesystem::path image = home.path() / "Orlea-1.1.tar.gz";
  ASSERT_TRUE(platform::writeFileAtomically(image, "immagine"));
  const std::string url = kPrefix + "Orlea-1.1.tar.gz";

  const testing::RunResult manifest =
      testing::runProgram(tool,
                          {"release", image.string(), "--key", key, "--version", "1.1", "--url",
                           url, "--notes", "Novità"},
                          home.path());
  ASSERT_EQ(manifest.status, 0);
  // The expected digest is computed here from the same bytes written to the image file.
  EXPECT_EQ(readReleaseManifest(manifest.out, kPrefix, publicKey),
            (Release{"1.1", url, sha256Hex("immagine"), "Novità"}));

  // Without an address, or with a key file that is no key, nothing is signed.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"release", image.string(), "--key", key, "--version", "1.1"},
        std::vector<std::string>{"release", image.string(), "--key", image.string(), "--version",
                                 "1.1", "--url", url}}) {
    const testing::RunResult refused = testing::runProgram(tool, args, home.path());
    EXPECT_NE(refused.status, 0);
    // A refused run prints nothing, so no partial manifest can be taken for a signed one.
    EXPECT_EQ(refused.out, "");
  }
}

}  // namespace
}  // namespace zirta
