// The encrypted-database module: Signal Desktop keeps its messages in a SQLCipher 4 database,
// which the system's SQLite cannot read. A real SQLCipher 4, built from its published amalgamation
// with OpenSSL's libcrypto as its crypto provider, lives in a module of its own,
// libzirta-signal.so beside the executable, compiled so that none of its sqlite3_* symbols is
// visible outside it: the system SQLite (every other store) and SQLCipher never meet in one
// symbol namespace. The module also unwraps keys that Chromium's safe storage encrypted, with the
// same libcrypto. Only runs that read Signal load it.
//
// The module hands back one table of functions. The executable and the module are built together
// by the same compiler from the same headers, so the table speaks our own types; its version and
// size guard against a module left over from another build. The table's functions are
// thread-safe; one database handle is used on one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "zirta/platform/secret_bytes.h"

namespace zirta::platform {

// The module's file name, looked for in the folder of the running executable.
inline constexpr const char* kSignalModuleFile = "libzirta-signal.so";
// Raised whenever a function is added to the table or one changes its signature.
inline constexpr uint32_t kSignalTableVersion = 1;

// One value of a result row or a bound parameter: NULL, an integer, a real, or text (blobs are
// given as their bytes in a text).
using CipherValue = std::variant<std::monostate, int64_t, double, std::string>;
using CipherRow = std::vector<CipherValue>;
// Called for every row; false stops the statement.
using CipherRowFunction = std::function<bool(const CipherRow&)>;

// An open database of the module; opaque outside it.
struct CipherHandle;

// How an open or a statement ended: SQLite's primary result code (0 for success) and its message.
struct CipherStatus {
  int code = 0;
  std::string message;
  bool ok() const { return code == 0; }
};

struct SignalTable {
  uint32_t version;  // kSignalTableVersion of the module's build
  uint32_t size;     // sizeof(SignalTable) of the module's build

  // SQLCipher's version and SQLite's, as "4.14.0 community, SQLite 3.51.3".
  std::string (*cipherVersion)();

  // Opens the database at `uri` (a "file:" URI; the caller makes it read-only) with a raw
  // 32-byte key, and reads its schema, so that a wrong key already fails here (SQLite's
  // SQLITE_NOTADB, "file is not a database"). Null, with `status` set, on failure. The module
  // keeps no copy of the key beyond SQLCipher's own, which it wipes when the handle closes.
  CipherHandle* (*open)(const std::string& uri, const SecretBytes& key, CipherStatus* status);
  void (*close)(CipherHandle* handle);

  // Prepares `sql`, binds `parameters` to ?1, ?2, ..., and calls `row` for every result row.
  CipherStatus (*query)(CipherHandle* handle, const std::string& sql,
                        const std::vector<CipherValue>& parameters, const CipherRowFunction& row);

  // Chromium's safe storage on Linux: AES-128-CBC with an IV of 16 spaces and PKCS#7 padding,
  // under the key PBKDF2-HMAC-SHA1(password, "saltysalt", 1 iteration, 16 bytes). The plaintext,
  // or nothing when `ciphertext` is not a whole number of blocks or its padding is wrong.
  std::optional<SecretBytes> (*unwrapSafeStorage)(std::span<const unsigned char> ciphertext,
                                                  const SecretBytes& password);
};

// The module, loaded on first use by whichever thread comes first; later calls return at once.
// It is loaded only from the running executable's own folder. Null when it cannot be loaded
// (`problem`, when given, then says why).
const SignalTable* signalModule(std::string* problem = nullptr);

// Loads the module at `path` and checks its table, without remembering anything. Null when the
// file cannot be loaded, has no table, or its table comes from another build; `problem` then says
// why.
const SignalTable* loadSignalModule(const std::filesystem::path& path, std::string* problem);

}  // namespace zirta::platform

// The module's one exported symbol.
extern "C" __attribute__((visibility("default"))) const zirta::platform::SignalTable*
zirtaSignalTable();
