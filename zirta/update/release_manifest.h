// The release manifest the download site publishes beside each image: a JSON object of texts,
// "version", "url", "sha256", "signature" and optionally "notes" with "notesSignature", where
// "signature" is the Base64 Ed25519 signature of "version|sha256|url" (the three texts exactly
// as written) by the release key, and "notesSignature" that of "version|sha256|url|notes": notes
// reach the user only under the release key, and only with the release they were written for.
// The one writer (the release tool) and the one reader (the updater) live here. Pure functions;
// thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zirta/update/code_signature.h"

namespace zirta {

// The largest manifest and the largest image an updater downloads.
inline constexpr size_t kMaxReleaseManifestBytes = size_t{64} << 10;
inline constexpr size_t kMaxReleaseImageBytes = size_t{512} << 20;

struct Release {
  std::string version;
  std::string url;     // the image's address
  std::string sha256;  // the image's SHA-256 in lower-case hex
  std::string notes;   // may be empty

  bool operator==(const Release&) const = default;
};

// The manifest of `release`, signed with `key`.
std::string releaseManifest(const Release& release, const SigningKey& key);

// The Base64 form of a public key, as the build setting takes it.
std::string publicKeyText(const std::array<unsigned char, 32>& publicKey);

// The release a manifest describes, with "sha256" in lower case, when: it is at most 64 KiB of
// one JSON object whose values are all texts; "version", "url", "sha256" and "signature" are
// there; the address begins with `downloadPrefix`, has no "." or ".." segment after it (plain or
// percent-encoded) and is a valid URI; `publicKey` and the signature are Base64 of exactly 32 and
// 64 bytes with nothing after them; and the signature verifies. Nothing otherwise. The notes are
// kept only when "notesSignature" verifies over them; otherwise they read as empty.
std::optional<Release> readReleaseManifest(std::string_view bytes, std::string_view downloadPrefix,
                                           std::string_view publicKey);

}  // namespace zirta
