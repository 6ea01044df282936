// Code signatures of application bundles. A bundle is signed when Contents/_CodeSignature holds
// `team.pub` (the 32 bytes of an Ed25519 public key), `manifest` (one line per regular file of
// the bundle outside that folder: the file's SHA-256 in lower-case hex, two spaces, its path
// relative to the bundle; byte-sorted, each file once) and `manifest.sig` (the 64-byte Ed25519
// signature of the manifest by that key), and every file matches its line. The signing team is
// the first 16 hex digits of the SHA-256 of the public key.
//
// The one writer (signBundle, used by the build's signing tool and by tests) and the one reader
// (signingTeam) of that form live here. Keys never enter the repository: the build signs with a
// key file kept elsewhere, tests make throw-away keys. Thread-safe; failures are values.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirta {

inline constexpr const char* kSignatureFolder = "Contents/_CodeSignature";

// An Ed25519 key pair in libsodium's form: the 32-byte seed followed by the public key.
struct SigningKey {
  std::array<unsigned char, 64> secret{};
  std::array<unsigned char, 32> publicKey() const;
};

// A new random key pair; nothing when libsodium cannot start.
std::optional<SigningKey> newSigningKey();
// A key file holds the 64 secret bytes and nothing else; nothing when it does not.
std::optional<SigningKey> readSigningKey(const std::filesystem::path& file);
// Writes a key file readable by its owner only. False when `file` exists or cannot be written.
bool writeSigningKey(const std::filesystem::path& file, const SigningKey& key);

// The team of a public key: the first 16 hex digits of its SHA-256.
std::string teamOf(const std::array<unsigned char, 32>& publicKey);
// The SHA-256 of `bytes` in lower-case hex.
std::string sha256Hex(std::string_view bytes);

struct ManifestEntry {
  std::string digest;  // 64 lower-case hex digits
  std::string path;    // relative to the bundle, parts separated by "/"
};

// Reads a manifest. Nothing unless every line is well-formed and ends with a line feed, every path
// is relative with no empty, "." or ".." part and lies outside the signature folder, and the
// paths are strictly increasing byte by byte (so none repeats).
std::optional<std::vector<ManifestEntry>> parseManifest(std::string_view text);
// The text of a manifest; the entries must already be in order.
std::string manifestText(const std::vector<ManifestEntry>& entries);

// Signs the bundle at `bundle` with `key`, replacing any earlier signature. False, with the
// reason in `problem`, when the bundle holds a symbolic link or a special file, a file cannot be
// read, or the signature cannot be written.
bool signBundle(const std::filesystem::path& bundle, const SigningKey& key, std::string* problem);

// The signing team of the bundle at `bundle`, or nothing when it is not signed as described
// above: a missing or wrongly sized key or signature, a signature that does not verify, a
// malformed manifest, a file that is unlisted, missing or changed, a symbolic link or special
// file anywhere in the bundle, or anything else in the signature folder.
std::optional<std::string> signingTeam(const std::filesystem::path& bundle);

}  // namespace zirta
