/*
 * Derives keys with PBKDF2 and decrypts AES data through OpenSSL's EVP interface, for encrypted
 * backups. A password goes through pbkdf2Sha256 or pbkdf2Sha1 to a 32-byte key. aesUnwrap opens a
 * 40-byte wrapped key with a 32-byte key-encryption key, and aesDecryptBackup decrypts CBC data
 * with a 32-byte key. Each public function checks sizes before calling OpenSSL and gives nothing,
 * never a partial result, on any failure.
 */
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <limits>
#include <memory>

#include "zirta/platform/desktop/desktop.h"

namespace zirta::platform::desktop {

namespace {

constexpr size_t kKeyBytes = 32;
// AES key wrap adds an 8-byte integrity block, so a wrapped 32-byte key is 40 bytes.
constexpr size_t kWrappedBytes = 40;
constexpr size_t kBlock = 16;

struct ContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

std::optional<std::string> pbkdf2(std::string_view password, std::string_view salt,
                                  uint64_t iterations, const EVP_MD* digest) {
  // OpenSSL takes counts and lengths as int, so anything past INT_MAX is refused rather than
  // truncated; zero iterations are refused too.
  if (iterations == 0 || iterations > static_cast<uint64_t>(std::numeric_limits<int>::max()) ||
      password.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ||
      salt.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  std::string key(kKeyBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), static_cast<int>(iterations), digest,
                        static_cast<int>(key.size()),
                        reinterpret_cast<unsigned char*>(key.data())) != 1) {
    return std::nullopt;
  }
  return key;
}

// Runs one decryption of `data` with `cipher`; nothing on any failure.
std::optional<std::string> decrypt(const EVP_CIPHER* cipher, std::string_view key,
                                   std::string_view data, bool wrap) {
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  // The context refuses key-wrap ciphers unless this flag is set.
  if (wrap) EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  const unsigned char zero[kBlock] = {};
  // Key wrap runs with its default IV (nullptr), while CBC runs with an IV of 16 zero bytes.
  if (EVP_DecryptInit_ex(ctx.get(), cipher, nullptr,
                         reinterpret_cast<const unsigned char*>(key.data()),
                         wrap ? nullptr : zero) != 1) {
    return std::nullopt;
  }
  // Padding is checked in aesDecryptBackup instead, so data without valid padding still decrypts
  // rather than failing in DecryptFinal.
  if (!wrap) EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // The extra block leaves room for whatever update and final may write beyond the input length.
  std::string out(data.size() + kBlock, '\0');
  int written = 0, last = 0;
  if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written,
                          &last) != 1) {
    // The buffer may hold partial plaintext, so it is wiped before it is dropped.
    OPENSSL_cleanse(out.data(), out.size());
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(written + last));
  return out;
}

}  // namespace

std::optional<std::string> pbkdf2Sha256(std::string_view password, std::string_view salt,
                                        uint64_t iterations) {
  return pbkdf2(password, salt, iterations, EVP_sha256());
}

std::optional<std::string> pbkdf2Sha1(std::string_view password, std::string_view salt,
                                      uint64_t iterations) {
  return pbkdf2(password, salt, iterations, EVP_sha1());
}

std::optional<std::string> aesUnwrap(std::string_view kek, std::string_view wrapped) {
  if (kek.size() != kKeyBytes || wrapped.size() != kWrappedBytes) return std::nullopt;
  std::optional<std::string> key = decrypt(EVP_aes_256_wrap(), kek, wrapped, true);
  if (!key || key->size() != kKeyBytes) return std::nullopt;
  return key;
}

std::optional<std::string> aesDecryptBackup(std::string_view key, std::string_view data) {
  if (key.size() != kKeyBytes || data.size() % kBlock != 0 ||
      data.size() > static_cast<size_t>(std::numeric_limits<int>::max() - kBlock)) {
    return std::nullopt;
  }
  std::optional<std::string> plain = decrypt(EVP_aes_256_cbc(), key, data, false);
  // Empty input decrypts to empty and is returned as it is.
  if (!plain || plain->empty()) return plain;
  const auto pad = static_cast<unsigned char>(plain->back());
  // Example: a last byte of 0x04 with the last four bytes all 0x04 removes four bytes. A last byte
  // of 0 or above 16, or any byte that does not match, leaves the plaintext whole.
  if (pad >= 1 && pad <= kBlock && pad <= plain->size()) {
    bool valid = true;
    for (size_t i = plain->size() - pad; i < plain->size(); ++i) {
      valid = valid && static_cast<unsigned char>((*plain)[i]) == pad;
    }
    if (valid) plain->resize(plain->size() - pad);
  }
  return plain;
}

}  // namespace zirta::platform::desktop
