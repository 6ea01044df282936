// Loading one of our own modules (the desktop, window and encrypted-database modules): only from
// the running executable's own folder (the build folder, or Contents/MacOS of a bundle, whose
// files its signature covers), since a module found anywhere else could be code nobody checked;
// opened with RTLD_LOCAL, so that what it binds stays out of the global namespace, and kept
// loaded for the life of the process once taken. Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zirta::platform {

// `file` in the running executable's folder; nothing when that folder cannot be told.
std::optional<std::filesystem::path> ownModulePath(const std::string& file);

// The module at `path` opened, with the address of its entry point `entry` (null when it has no
// such entry); a null handle, with the reason in `problem` when given, when it does not open.
// The module stays loaded unless closeOwnModule is called on it.
struct OwnModule {
  void* handle = nullptr;
  void* entry = nullptr;
};
OwnModule openOwnModule(const std::filesystem::path& path, const char* entry, std::string* problem);
void closeOwnModule(const OwnModule& module);

// The table that the entry `entry` of the module at `path` gives, when it is of `version` and of
// the size of Table; null otherwise, with the reason in `problem` when given.
template <typename Table>
const Table* loadOwnTable(const std::filesystem::path& path, const char* entry, uint32_t version,
                          std::string* problem) {
  const OwnModule module = openOwnModule(path, entry, problem);
  if (module.handle == nullptr) return nullptr;
  const Table* table =
      module.entry != nullptr ? reinterpret_cast<const Table* (*)()>(module.entry)() : nullptr;
  if (table != nullptr && table->version == version && table->size == sizeof(Table)) return table;
  closeOwnModule(module);
  if (problem != nullptr) {
    *problem = path.string() + ": " +
               (table == nullptr ? "nessuna tabella" : "tabella di un'altra versione");
  }
  return nullptr;
}

}  // namespace zirta::platform
