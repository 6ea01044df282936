/*
 * Reads an encrypted backup's keybag and turns a password into the keys of its protection classes.
 * parseKeybag walks the tagged blocks once: blocks up to the second UUID fill the header, and each
 * later UUID opens a class that is closed when the next UUID arrives or the input ends. The calls
 * go in order: parseKeybag, then keybagPasswordKey on its result, then unlockKeybag with that key,
 * then unwrapForClass for each held key against the map it returns. Copies of the password,
 * intermediate keys and partly built key maps are wiped with sodium_memzero once they are no
 * longer needed or when a step fails.
 */
#include "zirta/sources/keybag.h"

#include <sodium.h>

#include "zirta/platform/backup_cipher.h"

namespace zirta {

namespace {

// Bit tested in each class's wrap value; a class without it is passed over by unlockKeybag rather
// than failing it.
constexpr uint32_t kWrappedWithPassword = 2;
// Checked in finishClass before each push, so a keybag with more class UUIDs than this fails as
// malformed.
constexpr size_t kMaxClasses = 64;

// Folds bytes most significant first: the four bytes 00 00 27 10 give 0x2710, which is 10000.
// Callers pass at most four bytes, so the value cannot overflow.
uint64_t bigEndian(std::string_view bytes) {
  uint64_t value = 0;
  for (char c : bytes) value = (value << 8) | static_cast<uint8_t>(c);
  return value;
}

}  // namespace

std::variant<Keybag, KeybagFault> parseKeybag(std::string_view bytes) {
  if (bytes.size() > kMaxKeybagBytes) return KeybagFault::kMalformed;
  Keybag keybag;
  bool seenUUID = false;
  bool seenWrap = false;
  std::optional<KeybagClass> current;
  bool currentHasClass = false;
  // Closes the class being read. Before the second UUID there is none, so nothing happens; a class
  // without a 4-byte CLAS block, or one past kMaxClasses, makes the whole keybag malformed.
  auto finishClass = [&]() -> bool {
    if (!current) return true;
    if (!currentHasClass || keybag.classes.size() >= kMaxClasses) return false;
    keybag.classes.push_back(std::move(*current));
    current.reset();
    return true;
  };
  size_t at = 0;
  while (at < bytes.size()) {
    // Each block needs its full 8-byte header, so 1 to 7 trailing bytes count as a cut block.
    if (bytes.size() - at < 8) return KeybagFault::kMalformed;
    const std::string_view tag = bytes.substr(at, 4);
    const uint64_t length = bigEndian(bytes.substr(at + 4, 4));
    at += 8;
    // Compared with the bytes left rather than adding to `at`, so no sum can overflow; the size
    // check above keeps the casts to size_t lossless.
    if (length > bytes.size() - at) return KeybagFault::kMalformed;
    const std::string_view value = bytes.substr(at, static_cast<size_t>(length));
    at += static_cast<size_t>(length);
    // CLAS, WRAP, ITER and DPIC count only as 4-byte values; any other size falls through and is
    // ignored, like an unknown tag.
    const bool number = value.size() == 4;
    if (tag == "UUID") {
      // The first UUID is the keybag's own; each later one begins a class key.
      if (seenUUID) {
        if (!finishClass()) return KeybagFault::kMalformed;
        current = KeybagClass{};
        currentHasClass = false;
      }
      seenUUID = true;
    } else if (current && tag == "CLAS" && number) {
      current->protectionClass = static_cast<uint32_t>(bigEndian(value));
      currentHasClass = true;
    } else if (current && tag == "WRAP" && number) {
      current->wrap = static_cast<uint32_t>(bigEndian(value));
    } else if (current && tag == "WPKY") {
      current->wrappedKey = std::string(value);
    } else if (!current && tag == "WRAP") {
      // The header's WRAP value is not kept; the checks below only require that one was seen.
      seenWrap = true;
    } else if (!current && tag == "SALT") {
      keybag.salt = std::string(value);
    } else if (!current && tag == "ITER" && number) {
      keybag.iterations = bigEndian(value);
    } else if (!current && tag == "DPSL") {
      keybag.slowSalt = std::string(value);
    } else if (!current && tag == "DPIC" && number) {
      keybag.slowIterations = bigEndian(value);
    }
  }
  // The last class has no UUID after it, so it is closed here.
  if (!finishClass()) return KeybagFault::kMalformed;
  if (!seenUUID || !seenWrap || keybag.salt.empty() || keybag.iterations == 0 ||
      keybag.classes.empty()) {
    return KeybagFault::kMalformed;
  }
  // A DPSL needs a nonzero DPIC, since keybagPasswordKey would otherwise derive with zero rounds;
  // a DPIC without a DPSL is kept and left unused.
  if (!keybag.slowSalt.empty() && keybag.slowIterations == 0) return KeybagFault::kMalformed;
  // Tested after the structural checks, so a keybag that is both broken and too costly reports
  // kMalformed.
  if (keybag.iterations > kMaxKeybagIterations ||
      keybag.slowIterations > kMaxKeybagSlowIterations) {
    return KeybagFault::kTooMuchWork;
  }
  return keybag;
}

std::optional<std::string> keybagPasswordKey(const Keybag& keybag, std::string_view password) {
  std::string first(password);
  if (!keybag.slowSalt.empty()) {
    std::optional<std::string> slow =
        platform::pbkdf2Sha256(password, keybag.slowSalt, keybag.slowIterations);
    // The password copy is wiped before the result is checked, so the failure path leaves no copy
    // either.
    sodium_memzero(first.data(), first.size());
    if (!slow) return std::nullopt;
    first = std::move(*slow);
  }
  std::optional<std::string> key = platform::pbkdf2Sha1(first, keybag.salt, keybag.iterations);
  sodium_memzero(first.data(), first.size());
  return key;
}

std::optional<std::map<uint32_t, std::string>> unlockKeybag(const Keybag& keybag,
                                                            std::string_view passwordKey) {
  std::map<uint32_t, std::string> keys;
  for (const KeybagClass& c : keybag.classes) {
    // If every class is skipped here, `keys` stays empty and the result is nothing.
    if ((c.wrap & kWrappedWithPassword) == 0 || c.wrappedKey.empty()) continue;
    std::optional<std::string> key = platform::aesUnwrap(passwordKey, c.wrappedKey);
    if (!key) {
      // One failed unwrap means the key is wrong, so any keys already unwrapped are wiped before
      // giving up.
      for (auto& [id, k] : keys) sodium_memzero(k.data(), k.size());
      return std::nullopt;
    }
    // Two classes with the same protection class number leave only the later one's key.
    keys[c.protectionClass] = std::move(*key);
  }
  if (keys.empty()) return std::nullopt;
  return keys;
}

std::optional<std::string> unwrapForClass(const std::map<uint32_t, std::string>& classKeys,
                                          std::string_view heldKey) {
  if (heldKey.size() < 4) return std::nullopt;
  uint32_t protectionClass = 0;
  // Reads from byte 3 down to byte 0, so byte 0 ends least significant: 01 00 00 00 names class 1.
  for (int i = 3; i >= 0; --i) {
    protectionClass =
        (protectionClass << 8) | static_cast<uint8_t>(heldKey[static_cast<size_t>(i)]);
  }
  auto found = classKeys.find(protectionClass);
  if (found == classKeys.end()) return std::nullopt;
  return platform::aesUnwrap(found->second, heldKey.substr(4));
}

}  // namespace zirta
