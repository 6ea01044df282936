/*
 * Writes and reads the signed release manifest using libsodium's Ed25519 and Base64 and nlohmann's
 * JSON. The writer signs a "|"-joined message built from the release texts and puts it in a JSON
 * object. The reader rejects oversize or nested input, requires string values and the four keys,
 * confines the address to the download folder, then verifies the signature with the decoded public
 * key. The writer and the reader build their messages with the same two helpers, so the bytes that
 * are signed are the bytes that get checked. Notes are kept only when their own signature
 * verifies.
 */
#include "zirta/update/release_manifest.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "zirta/platform/ascii.h"
#include "zirta/platform/uri.h"

namespace zirta {

namespace {

bool sodiumReady() {
  // A function-local static runs sodium_init once, even under concurrent first calls. The call
  // gives 0 on first success, 1 when already done and -1 on failure, hence ">= 0".
  static const bool ready = sodium_init() >= 0;
  return ready;
}

const unsigned char* bytesOf(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Exactly `size` bytes from original Base64 with nothing after it: the decoder stops quietly at
// the first character it does not take, so where it stopped is checked too.
std::optional<std::string> base64Bytes(std::string_view text, size_t size) {
  // The buffer holds exactly `size` bytes, so the decoder itself fails on longer input, and
  // `length != size` catches shorter input. For example, a 64-byte signature is 88 Base64
  // characters.
  std::string out(size, '\0');
  size_t length = 0;
  const char* end = nullptr;
  // No characters are set to be ignored, so whitespace or a newline stops decoding early, and the
  // check on `end` then refuses it.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size() || length != size) {
    return std::nullopt;
  }
  return out;
}

std::string base64(const unsigned char* bytes, size_t length) {
  // ENCODED_LEN counts the terminating NUL the encoder writes, which pop_back then removes. For
  // example, 32 bytes gives 45, which leaves 44 characters.
  std::string out(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

// True when a path segment after the download folder would lead out of it: "." or "..",
// written plainly or percent-encoded ("%2e%2e", "%2E.").
bool leavesFolder(std::string_view rest) {
  // The query and the fragment are cut off first, since a ".." in them is not a path segment.
  rest = rest.substr(0, rest.find_first_of("?#"));
  size_t start = 0;
  for (;;) {
    const size_t slash = rest.find('/', start);
    std::string segment = platform::asciiLower(rest.substr(start, slash - start));
    // Lower-casing first lets one pattern cover both "%2E" and "%2e". For example, "%2E." becomes
    // "%2e." and then "..".
    for (size_t at; (at = segment.find("%2e")) != std::string::npos;) segment.replace(at, 3, ".");
    if (segment == "." || segment == "..") return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

std::string signedMessage(const std::string& version, const std::string& sha256,
                          const std::string& url) {
  return version + "|" + sha256 + "|" + url;
}

std::string notesMessage(const std::string& version, const std::string& sha256,
                         const std::string& url, const std::string& notes) {
  // The notes signature also covers version, digest and address, so notes moved onto another
  // release fail to verify.
  return signedMessage(version, sha256, url) + "|" + notes;
}

std::string signature(const std::string& message, const SigningKey& key) {
  unsigned char bytes[crypto_sign_BYTES];
  crypto_sign_detached(bytes, nullptr, bytesOf(message), message.size(), key.secret.data());
  return base64(bytes, sizeof bytes);
}

// Whether `signatureText` is the Base64 signature of `message` by `key`.
bool verifies(const std::string& signatureText, const std::string& message,
              const std::string& key) {
  // The signature must decode to exactly crypto_sign_BYTES (64) bytes, and `key` arrives already
  // decoded to raw bytes.
  const auto bytes = base64Bytes(signatureText, crypto_sign_BYTES);
  return bytes && crypto_sign_verify_detached(bytesOf(*bytes), bytesOf(message), message.size(),
                                              bytesOf(key)) == 0;
}

}  // namespace

std::string releaseManifest(const Release& release, const SigningKey& key) {
  nlohmann::json manifest = {
      {"version", release.version},
      {"url", release.url},
      {"sha256", release.sha256},
      {"signature", signature(signedMessage(release.version, release.sha256, release.url), key)}};
  if (!release.notes.empty()) {
    manifest["notes"] = release.notes;
    manifest["notesSignature"] =
        signature(notesMessage(release.version, release.sha256, release.url, release.notes), key);
  }
  // With the "replace" handler, invalid UTF-8 in a text is dumped as U+FFFD instead of throwing.
  return manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string publicKeyText(const std::array<unsigned char, 32>& publicKey) {
  return base64(publicKey.data(), publicKey.size());
}

std::optional<Release> readReleaseManifest(std::string_view bytes, std::string_view downloadPrefix,
                                           std::string_view publicKey) {
  // The size is checked before any parsing. If libsodium cannot start, every manifest is refused.
  if (bytes.size() > kMaxReleaseManifestBytes || !sodiumReady()) return std::nullopt;
  // A manifest is one flat object: anything nested is refused, and never built.
  bool nested = false;
  // With exceptions off, a syntax error yields a discarded value. The top object starts at depth
  // 0, so `{"a":{}}` sets `nested` at depth 1, after which every event returns false and nothing
  // more is built.
  const auto parsed = nlohmann::json::parse(
      bytes,
      [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth > 0) {
          nested = true;
        }
        return !nested;
      },
      false);
  if (nested || parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  // After this check, get<std::string> below cannot throw.
  for (const auto& item : parsed.items()) {
    if (!item.value().is_string()) return std::nullopt;
  }
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = parsed.find(key);
    if (it == parsed.end()) return std::nullopt;
    return it->get<std::string>();
  };
  const auto version = text("version");
  const auto url = text("url");
  const auto sha256 = text("sha256");
  const auto signature = text("signature");
  if (!version || !url || !sha256 || !signature) return std::nullopt;
  // An empty prefix would admit any address, so it is refused. Only the part after the prefix is
  // checked for segments that climb out.
  if (downloadPrefix.empty() || !url->starts_with(downloadPrefix) ||
      leavesFolder(std::string_view(*url).substr(downloadPrefix.size())) ||
      !platform::validURI(*url)) {
    return std::nullopt;
  }
  const auto key = base64Bytes(publicKey, crypto_sign_PUBLICKEYBYTES);
  if (!key || !verifies(*signature, signedMessage(*version, *sha256, *url), *key)) {
    return std::nullopt;
  }
  // Notes outside a signature of their own are anyone's words: they are left out.
  std::string notes = text("notes").value_or("");
  const auto notesSignature = text("notesSignature");
  // A missing notesSignature, or one that fails, leaves the notes empty. Absent notes are verified
  // as "", over "version|sha256|url|".
  if (!notesSignature ||
      !verifies(*notesSignature, notesMessage(*version, *sha256, *url, notes), *key)) {
    notes.clear();
  }
  // The digest is lower-cased only after verification, so the signature covers "sha256" as it was
  // written.
  return Release{*version, *url, platform::asciiLower(*sha256), std::move(notes)};
}

}  // namespace zirta
