// Fixture homes: a home folder holding the databases of Messages, WhatsApp, Mail and the call
// history, created with their applications' real schemas in WAL mode and filled from compact
// descriptions. Shared by the tests, the benchmarks and the demo home. A FixtureHome is used on
// one thread; other connections may read its databases at any time, and see every row as soon as
// the call that added it returns (outside bulk mode). Building errors are programming errors:
// the builder prints the SQLite message and aborts.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testing/temp_home.h"

namespace zirta::testing {

// The four outside databases.
enum class Store { Messages, WhatsApp, Mail, Calls };

// All dates below are seconds since 1970 (see zirta/core/clock.h); the builder converts them to
// each database's own clock.

// One Messages message. Without `text` the column is NULL, as recent macOS versions leave it when
// the text lives only in `body` (the attributedBody bytes).
struct ChatMessage {
  std::optional<std::string> text;
  double date = 0;
  bool fromMe = false;
  bool read = false;
  std::optional<std::string> body;
  int associatedType = 0;  // 0 for ordinary messages; reactions use 2000 and up
};

// One row of ZWACHATSESSION.
struct WhatsAppChat {
  std::string jid;                  // "393331234567@s.whatsapp.net", "...@g.us", ...
  std::optional<std::string> name;  // ZPARTNERNAME; NULL when absent
  int64_t unread = 0;
  int sessionType = 0;  // 0 one-to-one, 1 group, 3 status
  bool archived = false;
  bool removed = false;
};

// One row of ZWAMESSAGE. A non-empty `member` or `memberFirstName` links the message to a row of
// ZWAGROUPMEMBER of the chat with those names (ZCONTACTNAME, ZFIRSTNAME; empty ones are NULL),
// made on first use and shared by later messages with the same names.
struct WhatsAppMessage {
  std::optional<std::string> text;  // NULL when absent, as for attachments
  double date = 0;
  bool fromMe = false;
  int kind = 0;  // ZMESSAGETYPE: 0 text, 1 photo, 2 video, 3 voice, ...
  std::string member;
  std::string memberFirstName;
  std::optional<std::string> pushName;  // ZPUSHNAME
  int groupEvent = 0;                   // ZGROUPEVENTTYPE
};

// One mail of the Envelope Index. Each address has a single row in `addresses` (a later non-empty
// name replaces its display name), so a sender the user wrote to is the same row as the recipient.
struct MailMessage {
  std::string from;
  std::string fromName;  // the address's display name
  std::string subject;
  std::string summary;  // empty: no summary
  double date = 0;      // received (and sent); stored as whole seconds
  bool read = false;
  bool deleted = false;
  bool urgent = false;    // Mail's is_urgent
  std::string messageId;  // the Message-ID header, angle brackets included; empty: NULL
  int64_t listIdHash = 0;
  int unsubscribeType = 0;
  int automated = 0;  // automated_conversation
  // Mailbox names under the mail account ("INBOX", "Posta inviata", "[Gmail]/Importanti") or
  // whole mailbox URLs; the first is the message's own mailbox, all of them are its labels.
  std::vector<std::string> mailboxes = {"INBOX"};
  int64_t conversation = 0;  // 0 starts a new thread
  std::vector<std::string> to;
};

// One row of ZCALLRECORD. The defaults describe a missed incoming call.
struct Call {
  std::optional<std::string> address;  // NULL when absent (group calls)
  std::optional<std::string> name;
  double date = 0;
  bool answered = false;
  bool originated = false;
};

class FixtureHome {
 public:
  // A fresh temporary home, removed with the builder.
  FixtureHome();
  // A home in `folder` (created if needed), kept afterwards. Databases already there are opened
  // and added to, not rebuilt.
  explicit FixtureHome(std::filesystem::path folder);
  // Ends bulk mode and closes the databases.
  ~FixtureHome();
  FixtureHome(const FixtureHome&) = delete;
  FixtureHome& operator=(const FixtureHome&) = delete;

  const std::filesystem::path& path() const { return home_; }
  // Writes a file under the home, creating its folders.
  void write(const std::filesystem::path& relative, const std::string& content) const;
  // Where a database lives under the home. Mail's index follows the current mail version.
  std::filesystem::path dbPath(Store store) const;
  // Makes the database with its schema and no rows, if it does not exist yet.
  void create(Store store);
  // Runs statements on a database (made first if needed), for changes the builder does not
  // offer, such as dropping a table.
  void exec(Store store, const std::string& sql);

  // Messages. Adds the messages to the chat with that identifier and style (45 one-to-one, 43
  // group), making the chat on first use. Gives the chat's ROWID.
  int64_t addChat(const std::string& identifier, const std::vector<ChatMessage>& messages,
                  int style = 45);

  // WhatsApp. Adds a chat with its messages; gives its Z_PK.
  int64_t addWhatsAppChat(const WhatsAppChat& chat, const std::vector<WhatsAppMessage>& messages);
  void addWhatsAppMessages(int64_t chat, const std::vector<WhatsAppMessage>& messages);

  // Mail. The version folder ("V10" unless chosen) takes effect for the next mail: switching
  // closes the current index, so that a home can hold several versions.
  void setMailVersion(const std::string& folder);
  // The user's own address (default "user@example.com"): the sender of sent mails and the
  // account of mailbox names, whose URLs are "imap://user%40example.com/{name, percent-encoded}".
  void setMailAccount(const std::string& address);
  std::string mailboxURL(const std::string& mailbox) const;
  // Adds a mail; gives its thread (conversation_id).
  int64_t addMail(const MailMessage& mail);
  // Adds a read mail from the user to `to` in "Posta inviata", which makes those addresses
  // known senders. Gives its thread.
  int64_t addSentMail(const std::vector<std::string>& to, double date,
                      const std::string& subject = "");

  // Call history.
  void addCall(const Call& call);

  // Bulk mode, for large fixtures: from beginBulk to endBulk rows are written in large
  // transactions. Other connections see them after endBulk, or earlier where the builder cuts a
  // long bulk after a call to keep the write-ahead log small. Mail's mailbox counts catch up
  // at endBulk.
  void beginBulk();
  void endBulk();

  // Commits and closes every database; their write-ahead logs are folded in and removed. Later
  // additions reopen them.
  void close();

  // Sets a file's modification time; false when the file cannot be touched.
  static bool touch(const std::filesystem::path& file, double seconds);

  // A keyed archive (bplist00, as NSKeyedArchiver writes it) of an NSAttributedString holding
  // `text` with one empty attribute run: a Messages attributedBody.
  static std::string keyedArchiveBody(const std::string& text);
  // The same attributed string in the older typed-stream form (NSArchiver, little-endian): the
  // NSString holds `text` in UTF-8, followed by one attribute run over the whole text with an
  // empty attribute dictionary.
  static std::string typedStreamBody(const std::string& text);

 private:
  struct Db {
    sqlite3* handle = nullptr;
    std::map<std::string, sqlite3_stmt*> statements;
    int64_t pending = 0;  // statements since the last commit in bulk mode
    int depth = 0;        // nesting of Write units
    Store store = Store::Messages;
    std::vector<std::string> suspended;  // Mail's count triggers, dropped during a bulk
    int64_t bulkAfter = 0;               // the last Mail message before the bulk
  };
  class Write;

  Db& open(Store store);
  void closeDb(Db& db);
  void startBulk(Db& db);
  void finishBulk(Db& db);
  sqlite3_stmt* statement(Db& db, const std::string& sql);
  int64_t addressRow(Db& db, const std::string& address, const std::string& name);
  int64_t mailboxRow(Db& db, const std::string& mailbox);
  std::string newGuid();

  std::optional<TempHome> temp_;
  std::filesystem::path home_;
  std::string mailVersion_ = "V10";
  std::string mailAccount_ = "user@example.com";
  Db dbs_[4];
  bool bulk_ = false;
  std::mt19937_64 random_;
};

}  // namespace zirta::testing
