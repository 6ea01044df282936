#include "zirta/platform/backup_cipher.h"

#include "zirta/platform/desktop_module.h"

namespace zirta::platform {

std::optional<std::string> pbkdf2Sha256(std::string_view password, std::string_view salt,
                                        uint64_t iterations) {
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return std::nullopt;
  return desktop->pbkdf2Sha256(password, salt, iterations);
}

std::optional<std::string> pbkdf2Sha1(std::string_view password, std::string_view salt,
                                      uint64_t iterations) {
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return std::nullopt;
  return desktop->pbkdf2Sha1(password, salt, iterations);
}

std::optional<std::string> aesUnwrap(std::string_view kek, std::string_view wrapped) {
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return std::nullopt;
  return desktop->aesUnwrap(kek, wrapped);
}

std::optional<std::string> aesDecryptBackup(std::string_view key, std::string_view data) {
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return std::nullopt;
  return desktop->aesDecryptBackup(key, data);
}

}  // namespace zirta::platform
