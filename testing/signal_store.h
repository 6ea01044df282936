// Signal Desktop stores for tests and benchmarks: its tables as Signal Desktop's migrations leave
// them, and rows written into an encrypted database by the SQLCipher shell of this build
// (zirta-sqlcipher), never by the program's own reader. Thread-compatible.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zirta::testing {

// The columns of `messages` and `conversations` that Signal Desktop has at user_version 1490.
extern const char* const kSignalSchema;
inline constexpr int kSignalSchemaVersion = 1490;

struct SignalConversation {
  std::string id;
  std::string type = "private";  // or "group"
  std::string json = "{}";
  std::optional<std::string> name;
  std::optional<std::string> profileFullName;
  std::optional<std::string> e164;
  std::optional<std::string> serviceId;
};

struct SignalMessage {
  std::string conversationId;
  std::string type = "incoming";  // "outgoing", "story", notification types
  std::optional<std::string> body;
  std::string json = "{}";
  int64_t sentAt = 0;                   // ms since 1970
  std::optional<int64_t> receivedAtMs;  // ms since 1970
  int readStatus = 0;                   // 1 unread, 0 read, 2 viewed
  int mentionsMe = 0;
  int hasAttachments = 0;
  std::optional<std::string> sourceServiceId;
  std::optional<int64_t> expireTimer;               // seconds
  std::optional<int64_t> expirationStartTimestamp;  // ms since 1970
};

// The statements that make a store: the schema, the rows (received_at counts up in the order
// the messages were added) and `version` as user_version.
std::string signalStoreSQL(const std::vector<SignalConversation>& conversations,
                           const std::vector<SignalMessage>& messages,
                           int version = kSignalSchemaVersion);

// `text` as an SQL string literal.
std::string sqlQuoted(const std::string& text);

// The shell beside this build's zirta.
std::string sqlcipherExe();

// Runs `sql` with the shell on the database at `path` under the raw key `keyHex` (64 hexadecimal
// digits; empty: a plain SQLite database). The rows it printed, or nothing (with the shell's
// message in `problem`) when it failed.
std::optional<std::string> runSQLCipher(const std::filesystem::path& path,
                                        const std::string& keyHex, const std::string& sql,
                                        bool readOnly = false, std::string* problem = nullptr);

// A raw key for test stores.
inline constexpr const char* kSignalTestKey =
    "2f6b1c0e9a8d7c6b5a4f3e2d1c0b0a99887766554433221100ffeeddccbbaa01";

// Writes a Signal Desktop installation under `home`: `config` as .config/Signal/config.json
// (empty: the legacy key `keyHex`) and .config/Signal/sql/db.sqlite, encrypted under `keyHex`
// in WAL mode, with `conversations` and `messages`. False when the shell failed.
bool writeSignalHome(const std::filesystem::path& home,
                     const std::vector<SignalConversation>& conversations,
                     const std::vector<SignalMessage>& messages,
                     const std::string& keyHex = kSignalTestKey, int version = kSignalSchemaVersion,
                     const std::string& config = "");

// `plaintext` wrapped as Chromium's safe storage wraps it under the keyring's `password`
// ("v11", then AES-128-CBC), made by OpenSSL's command line; nothing when openssl is missing.
std::optional<std::string> safeStorageWrap(const std::string& password,
                                           const std::string& plaintext);

// The bytes of `data` as lower-case hexadecimal.
std::string hexOf(const std::string& data);

}  // namespace zirta::testing
