// The Signal Desktop source: its one-to-one chats (channel "Signal") and its groups ("Gruppo"),
// read from its SQLCipher database through the encrypted-database module, read-only, with the
// key of its config.json or of the keyring. The rules are those of the WhatsApp sources: the
// unread incoming messages after the user's own last one, at most the last 20, at most 14 days
// old; in groups, a mention of the user or a question right after the user's own message.
// Functions are thread-compatible: each call uses only its own context.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zirta/core/contacts.h"
#include "zirta/core/debt.h"
#include "zirta/platform/signal_module.h"
#include "zirta/sources/signal_key.h"
#include "zirta/sources/statements.h"

namespace zirta {

// The columns that differ between Signal Desktop's schema versions, for the versions from
// `since` up to the next row's.
struct SignalSchema {
  int since;
  const char* sender;     // the messages' column of the sender's service id
  const char* serviceId;  // the conversations' column of the same id
  const char* date;       // the moment a message arrived, in milliseconds since 1970
  const char* mentions;   // 1 when a message mentions the user
};

// The schema of `version`, or nothing for a version older than the first row or far newer than
// the newest one known.
const SignalSchema* signalSchema(int64_t version);

// The statements the readers run, for the benchmark that runs them again with a shell: the
// conversations of type ?1 with unread incoming messages (id, json, profile name, number, name,
// count), and the last ?3 messages of conversation ?1 at the moment ?2 (milliseconds), newest
// first (type, body, json when there is no body, date, read status, mention, sender, expired).
extern const char* const kSignalUnreadConversations;
std::string signalMessagesSQL(const SignalSchema& schema);

// An open Signal Desktop database, closed with the object. Use on one thread.
class SignalDatabase {
 public:
  SignalDatabase(SignalDatabase&& other) noexcept;
  SignalDatabase& operator=(SignalDatabase&&) = delete;
  ~SignalDatabase();

  // Finds the installation under context.home, reads its key and opens its database read-only.
  // Nothing, with the Italian line in `context`, on any failure; nothing silently when Signal
  // is not installed.
  static std::optional<SignalDatabase> open(ScanContext& context);

  // Runs `sql` with `parameters`; false, with "SQL: {error}" in `context`, on failure.
  bool query(const std::string& sql, const std::vector<platform::CipherValue>& parameters,
             ScanContext& context, const platform::CipherRowFunction& row) const;

  const SignalInstall& install() const { return install_; }
  const SignalSchema& schema() const { return *schema_; }
  int64_t version() const { return version_; }
  const std::string& keySource() const { return keySource_; }

 private:
  SignalDatabase(const platform::SignalTable* module, platform::CipherHandle* handle,
                 SignalInstall install)
      : module_(module), handle_(handle), install_(std::move(install)) {}

  const platform::SignalTable* module_ = nullptr;
  platform::CipherHandle* handle_ = nullptr;
  SignalInstall install_;
  const SignalSchema* schema_ = nullptr;
  int64_t version_ = 0;
  std::string keySource_;
};

// Debts of the one-to-one chats. Sets context.read["Signal"] when the database opens.
std::vector<Debt> signalDebts(ScanContext& context,
                              const SourceStatements& statements = scanStatements());

// Debts of the groups. Adds its groups to context.read["Gruppi"] when the database opens.
std::vector<Debt> signalGroupDebts(ScanContext& context,
                                   const SourceStatements& statements = scanStatements());

// The name of a conversation: the address book by its number first, then the names in its
// JSON (name, given and family name, nickname), then its profile's full name, then its number.
std::string signalName(const std::string& json, const std::optional<std::string>& profileFullName,
                       const std::optional<std::string>& e164, const ContactNames& names);

}  // namespace zirta
