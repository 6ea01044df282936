// Fixture Evolution accounts: the account's and its identity's sources under
// ~/.config/evolution/sources, and its mail summary (folders.db) under ~/.cache/evolution/mail
// in either layout (one table per folder up to 3.56, messages_{id} tables from 3.58), made with
// the real schemas. Mails are written as Camel writes its summary: flags bits, dates in seconds,
// the sender as "Name <address>", and the Message-ID and References as pairs of 64-bit hashes in
// "part". Shared by the tests and the benchmarks. Used on one thread; building errors print
// SQLite's message and abort.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zirta::testing {

struct EvolutionMail {
  std::string from;  // "Name <address>" or a bare address
  std::string to;    // the To header; empty: the account's address
  std::string subject;
  std::string preview;  // empty: NULL
  double date = 0;
  std::string folder = "INBOX";
  bool read = false;
  bool flagged = false;  // important
  bool list = false;     // from a mailing list
  bool deleted = false;
  bool junk = false;
  std::string messageId;                // empty: made up
  std::vector<std::string> references;  // Message-IDs this mail answers
};

class EvolutionMailAccount {
 public:
  enum class Layout { kFolderTables, kMessagesTables };

  EvolutionMailAccount(const std::filesystem::path& home, std::string uid = "1700000000.1@orlea",
                       Layout layout = Layout::kFolderTables,
                       std::string address = "me@example.org", std::string aliases = "");
  ~EvolutionMailAccount();
  EvolutionMailAccount(const EvolutionMailAccount&) = delete;
  EvolutionMailAccount& operator=(const EvolutionMailAccount&) = delete;

  std::filesystem::path summaryPath() const;
  const std::string& address() const { return address_; }
  // Adds a mail; gives its Message-ID.
  std::string addMail(const EvolutionMail& mail);
  // Adds a read mail from the user to `to` in Sent, answering `inReplyTo` when given.
  std::string addSentMail(const std::string& to, double date, const std::string& subject = "",
                          const std::string& inReplyTo = "");
  // Makes a folder (and its table) without mail.
  void addFolder(const std::string& name);
  void exec(const std::string& sql);
  void beginBulk();
  void endBulk();
  void close();

 private:
  sqlite3* db();
  std::string table(const std::string& folder);

  std::filesystem::path home_;
  std::string uid_, address_;
  Layout layout_;
  sqlite3* db_ = nullptr;
  std::map<std::string, std::string> tables_;
  int64_t next_ = 1;
};

// The Evolution address book (contacts.db) of home's system address book: adds one card.
void addEvolutionContact(const std::filesystem::path& home, const std::string& vcard,
                         bool isList = false);

// Adds `mails` generated mails around `now` over `days` days to `account`, as
// addGeneratedThunderbird does for Thunderbird.
void addGeneratedEvolution(EvolutionMailAccount& account, uint64_t seed, double now, int mails,
                           int days = 60);

}  // namespace zirta::testing
