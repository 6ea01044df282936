// The keybag of an iPhone's encrypted backup (Manifest.plist's BackupKeyBag): a list of tagged
// blocks (four-letter tag, 32-bit big-endian length, value) whose header holds the salts and
// iteration counts of the password, followed by one class key per protection class, each
// begun by its own UUID block and wrapped with the key the password gives. Pure functions;
// thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zirta {

// The most work a keybag may ask of us: the counts iOS writes (10 000 rounds of PBKDF2-SHA-1,
// 10 000 000 of PBKDF2-SHA-256 before them). A keybag asking more is refused unread.
inline constexpr uint64_t kMaxKeybagIterations = 10000;
inline constexpr uint64_t kMaxKeybagSlowIterations = 10000000;
// Larger than any keybag: a dozen classes of a few blocks each.
inline constexpr size_t kMaxKeybagBytes = 64 * 1024;

struct KeybagClass {
  uint32_t protectionClass = 0;
  uint32_t wrap = 0;       // 2: wrapped with the password's key
  std::string wrappedKey;  // WPKY, 40 bytes when wrapped
};

struct Keybag {
  std::string salt;             // SALT
  uint64_t iterations = 0;      // ITER
  std::string slowSalt;         // DPSL; empty in backups older than iOS 10.2
  uint64_t slowIterations = 0;  // DPIC
  std::vector<KeybagClass> classes;
};

enum class KeybagFault {
  kMalformed,    // not a keybag: blocks cut, a class without its number, no salt
  kTooMuchWork,  // iteration counts beyond what iOS writes
};

std::variant<Keybag, KeybagFault> parseKeybag(std::string_view bytes);

// The key the password gives: PBKDF2-SHA-256 over the slow salt first (when there is one), then
// PBKDF2-SHA-1 over the salt; 32 bytes. Nothing when the library fails.
std::optional<std::string> keybagPasswordKey(const Keybag& keybag, std::string_view password);

// Every class key, unwrapped with `passwordKey`; nothing when any wrapped one does not unwrap
// (the password is wrong).
std::optional<std::map<uint32_t, std::string>> unlockKeybag(const Keybag& keybag,
                                                            std::string_view passwordKey);

// A key held for one protection class (the first four bytes, little-endian, name the class;
// the rest is wrapped with that class's key), unwrapped. Nothing when it is not one.
std::optional<std::string> unwrapForClass(const std::map<uint32_t, std::string>& classKeys,
                                          std::string_view heldKey);

}  // namespace zirta
