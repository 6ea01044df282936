// The ciphers of an iPhone's encrypted backup, through OpenSSL's libcrypto in the desktop module
// (so that runs without an encrypted backup never map it): the two password derivations of its
// keybag, AES key unwrapping (RFC 3394) and AES-256-CBC with a zero IV. Secrets are byte strings;
// intermediate buffers are wiped. Without the module every function gives nothing. Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zirta::platform {

// PBKDF2 with HMAC-SHA-256 or HMAC-SHA-1, 32 bytes. Nothing when the library fails.
std::optional<std::string> pbkdf2Sha256(std::string_view password, std::string_view salt,
                                        uint64_t iterations);
std::optional<std::string> pbkdf2Sha1(std::string_view password, std::string_view salt,
                                      uint64_t iterations);

// The 32-byte key `wrapped` (40 bytes) holds under the 32-byte `kek`; nothing when the integrity
// check fails (a wrong key) or the sizes are wrong.
std::optional<std::string> aesUnwrap(std::string_view kek, std::string_view wrapped);

// `data` (a whole number of blocks) decrypted with AES-256-CBC under `key` with a zero IV, its
// PKCS#7 padding removed when it has a valid one. Nothing for a wrong size.
std::optional<std::string> aesDecryptBackup(std::string_view key, std::string_view data);

}  // namespace zirta::platform
