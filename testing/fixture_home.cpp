/*
 * Builds a fake home folder for tests: SQLite stores laid out where the Messages, WhatsApp, Mail
 * and call-history applications keep them, filled row by row, plus plain files and message bodies
 * in two archive formats. Each store is opened on first use, gets its schema if the file is empty,
 * and keeps a cache of prepared statements. Every add method writes through a Write, which nests
 * and makes the outermost call one transaction. Bulk mode instead holds one long transaction per
 * store, cut about every 50000 statements, and for Mail drops the count triggers until endBulk or
 * close applies their effect.
 */
#include "testing/fixture_home.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unicode/unistr.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "testing/fixture_schemas.h"
#include "zirta/core/clock.h"
#include "zirta/core/percent_encoding.h"

namespace zirta::testing {
namespace {

// In bulk mode a transaction is committed after this many statements, which keeps the
// write-ahead log from growing with the whole fixture.
constexpr int64_t kBulkCommitEvery = 50000;

// Reports the SQLite error, when there is a handle, and the failing statement or action, then
// aborts. A fixture that cannot be built therefore stops the run instead of leaving a half-filled
// store behind.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  std::fprintf(stderr, "fixture home: %s\n  %s\n", db ? sqlite3_errmsg(db) : "", what.c_str());
  std::abort();
}

void execOrDie(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

// Bytes bound as a BLOB rather than text; NULL when absent.
struct Blob {
  // Holds only a reference, so a Blob must be built in the argument list of the call that binds
  // it, as addChat does.
  const std::optional<std::string>& bytes;
};

void bindOne(sqlite3_stmt* s, int i, double v) { sqlite3_bind_double(s, i, v); }
// Every integral type, bool included, binds as a 64-bit integer: true binds as 1, and a size_t
// position binds as its value.
template <typename T>
requires std::is_integral_v<T>
void bindOne(sqlite3_stmt* s, int i, T v) {
  sqlite3_bind_int64(s, i, static_cast<sqlite3_int64>(v));
}
// SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as newGuid()'s result may die
// right after binding.
void bindOne(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}
// SQLITE_STATIC makes no copy, so the pointer must outlive the step; the callers pass string
// literals.
void bindOne(sqlite3_stmt* s, int i, const char* v) {
  sqlite3_bind_text(s, i, v, -1, SQLITE_STATIC);
}
// An empty optional binds NULL; a full one binds its value through the matching overload.
template <typename T>
void bindOne(sqlite3_stmt* s, int i, const std::optional<T>& v) {
  if (v) {
    bindOne(s, i, *v);
  } else {
    sqlite3_bind_null(s, i);
  }
}
void bindOne(sqlite3_stmt* s, int i, Blob v) {
  if (v.bytes) {
    sqlite3_bind_blob(s, i, v.bytes->data(), static_cast<int>(v.bytes->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(s, i);
  }
}

// Binds the arguments in order and steps once. Gives the first column of the row when there is
// one, else the ROWID of the last insert.
template <typename... Args>
int64_t stepWith(sqlite3* db, sqlite3_stmt* s, const Args&... args) {
  // Cached statements keep the previous run's state and values. Clearing the bindings leaves any
  // parameter that is not passed as NULL.
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  // The fold below numbers parameters from 1 in argument order, so the arguments must follow the ?
  // marks of the SQL.
  int i = 0;
  (bindOne(s, ++i, args), ...);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return sqlite3_column_int64(s, 0);
  if (rc != SQLITE_DONE) fail(db, sqlite3_sql(s));
  // An INSERT yields no row and reaches this line, giving the new ROWID that callers use as a key.
  return sqlite3_last_insert_rowid(db);
}

// Like stepWith for a lookup: the first column of the first row, or nothing.
template <typename... Args>
std::optional<int64_t> lookup(sqlite3* db, sqlite3_stmt* s, const Args&... args) {
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  int i = 0;
  (bindOne(s, ++i, args), ...);
  int rc = sqlite3_step(s);
  // Only the first row is read; any further matches are dropped at the next reset.
  if (rc == SQLITE_ROW) return sqlite3_column_int64(s, 0);
  if (rc != SQLITE_DONE) fail(db, sqlite3_sql(s));
  return std::nullopt;
}

const char* schemaOf(Store store) {
  switch (store) {
    case Store::Messages:
      return kMessagesSchema;
    case Store::WhatsApp:
      return kWhatsAppSchema;
    case Store::Mail:
      return kMailSchema;
    case Store::Calls:
      return kCallHistorySchema;
  }
  return "";
}

// Subtracts kReferenceDateOffset and scales to whole nanoseconds, rounding to the nearest: a date
// 1.5 seconds past the offset becomes 1500000000.
int64_t nanosSince2001(double date) {
  return static_cast<int64_t>(std::llround((date - kReferenceDateOffset) * 1e9));
}

// The same shift, kept in seconds with the fraction included, for the WhatsApp and call rows that
// bind dates as doubles.
double secondsSince2001(double date) { return date - kReferenceDateOffset; }

// Percent-encodes a mailbox path as Mail writes it in URLs; "/" separates levels and stays.
std::string encodeMailboxPath(const std::string& name) {
  // Letters, digits, "-", ".", "_", "~" and "/" are the bytes the predicate keeps; the rest, such
  // as spaces, are encoded.
  return percentEncoded(name, [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
  });
}

}  // namespace

// One unit of writing, possibly nested: outside bulk mode the outermost one is a transaction, so
// that a reader sees all the rows of a call or none; in bulk mode it is a point where the long
// transaction may be cut.
class FixtureHome::Write {
 public:
  // depth counts the open Writes on this store. Only the first one opens a transaction, and none
  // does in bulk mode, where startBulk already opened one.
  Write(FixtureHome& home, Db& db) : home_(home), db_(db) {
    if (db_.depth++ == 0 && !home_.bulk_) execOrDie(db_.handle, "BEGIN");
  }
  ~Write() {
    // Inner Writes only unwind. The outermost commits, or in bulk mode commits and reopens once
    // 50000 statements are pending, so a long fill is cut only between whole calls and never
    // inside one.
    if (--db_.depth > 0) return;
    if (!home_.bulk_) {
      execOrDie(db_.handle, "COMMIT");
    } else if (db_.pending >= kBulkCommitEvery) {
      execOrDie(db_.handle, "COMMIT");
      execOrDie(db_.handle, "BEGIN");
      db_.pending = 0;
    }
  }
  Write(const Write&) = delete;
  Write& operator=(const Write&) = delete;

  template <typename... Args>
  int64_t run(const std::string& sql, const Args&... args) {
    // Counts toward the bulk cut; find does not, since it writes nothing.
    ++db_.pending;
    return stepWith(db_.handle, home_.statement(db_, sql), args...);
  }
  template <typename... Args>
  std::optional<int64_t> find(const std::string& sql, const Args&... args) {
    return lookup(db_.handle, home_.statement(db_, sql), args...);
  }

 private:
  // These are references, so a Write must end before its FixtureHome or Db does.
  FixtureHome& home_;
  Db& db_;
};

// home_ is read from temp_, so temp_ must be declared and built first. The random engine is seeded
// afresh, so GUIDs differ between runs.
FixtureHome::FixtureHome()
    : temp_(std::in_place), home_(temp_->path()), random_(std::random_device{}()) {}

FixtureHome::FixtureHome(std::filesystem::path folder)
    : home_(std::move(folder)), random_(std::random_device{}()) {
  // Creates the given folder and any parents; an existing folder is kept with its content.
  std::filesystem::create_directories(home_);
}

// close commits any bulk transaction before the handles are closed.
FixtureHome::~FixtureHome() { close(); }

void FixtureHome::write(const std::filesystem::path& relative, const std::string& content) const {
  std::filesystem::path full = home_ / relative;
  std::filesystem::create_directories(full.parent_path());
  // Binary mode writes the bytes exactly; the parent folders are made first.
  std::FILE* f = std::fopen(full.c_str(), "wb");
  if (f == nullptr) fail(nullptr, "cannot write " + full.string());
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

std::filesystem::path FixtureHome::dbPath(Store store) const {
  switch (store) {
    case Store::Messages:
      return home_ / "Library/Messages/chat.db";
    case Store::WhatsApp:
      return home_ /
             "Library/Group Containers/group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite";
    case Store::Mail:
      // The Mail path depends on mailVersion_, which is why setMailVersion closes the open Mail
      // store.
      return home_ / "Library/Mail" / mailVersion_ / "MailData/Envelope Index";
    case Store::Calls:
      return home_ / "Library/Application Support/CallHistoryDB/CallHistory.storedata";
  }
  return {};
}

FixtureHome::Db& FixtureHome::open(Store store) {
  // There is one Db per store, indexed by the enum's value. An open handle is returned as it is,
  // so schema and bulk setup run once per opening.
  Db& db = dbs_[static_cast<int>(store)];
  if (db.handle != nullptr) return db;
  std::filesystem::path file = dbPath(store);
  std::filesystem::create_directories(file.parent_path());
  if (sqlite3_open_v2(file.c_str(), &db.handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    fail(db.handle, "cannot open " + file.string());
  }
  // The applications keep these stores in WAL mode; durability does not matter for fixtures.
  execOrDie(db.handle, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; PRAGMA cache_size=-32768");
  sqlite3_stmt* count = statement(db, "SELECT COUNT(*) FROM sqlite_master");
  // Only a file without any schema object gets the schema, inside one transaction, so reopening a
  // filled store keeps its rows.
  if (stepWith(db.handle, count) == 0) {
    execOrDie(db.handle, std::string("BEGIN;\n") + schemaOf(store) + "\nCOMMIT;");
  }
  // Set before startBulk, which checks it to handle Mail's triggers; a store first opened during
  // bulk mode joins the bulk here.
  db.store = store;
  if (bulk_) startBulk(db);
  return db;
}

void FixtureHome::closeDb(Db& db) {
  if (db.handle == nullptr) return;
  // finishBulk needs the cached statements and the open handle, so it runs before they are
  // released. sqlite3_close fails while any statement is still unfinalized.
  if (bulk_) finishBulk(db);
  for (auto& [sql, stmt] : db.statements) sqlite3_finalize(stmt);
  db.statements.clear();
  db.pending = 0;
  if (sqlite3_close(db.handle) != SQLITE_OK) fail(db.handle, "cannot close a database");
  db.handle = nullptr;
}

void FixtureHome::close() {
  for (Db& db : dbs_) closeDb(db);
  // Cleared only after every store has finished its bulk, so those finishes still run in bulk
  // mode.
  bulk_ = false;
}

sqlite3_stmt* FixtureHome::statement(Db& db, const std::string& sql) {
  // Keyed by the exact SQL text, so the same query spelled differently prepares a second
  // statement.
  auto it = db.statements.find(sql);
  if (it != db.statements.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db.handle, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
      SQLITE_OK) {
    fail(db.handle, sql);
  }
  db.statements.emplace(sql, stmt);
  return stmt;
}

// Opening is enough to write the schema, so the store exists with empty tables.
void FixtureHome::create(Store store) { open(store); }

void FixtureHome::exec(Store store, const std::string& sql) {
  Db& db = open(store);
  // Statements kept for reuse may refer to what `sql` changes.
  for (auto& [text, stmt] : db.statements) sqlite3_finalize(stmt);
  db.statements.clear();
  // Runs after the cache is emptied, so later calls prepare their statements afresh against
  // whatever the SQL leaves.
  execOrDie(db.handle, sql);
}

std::string FixtureHome::newGuid() {
  uint64_t hi = random_(), lo = random_();
  char text[40];
  // Prints the top 32, next 16 and low 12 bits of hi, the last behind a fixed "4". Then comes
  // 0x8000 ORed with lo's top 14 bits, giving 8000 to BFFF, and then lo's low 48 bits, all in
  // upper-case hex.
  std::snprintf(text, sizeof text, "%08X-%04X-4%03X-%04X-%012llX", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFF),
                static_cast<unsigned>(0x8000 | (lo >> 50)),
                static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
  return text;
}

// ---- Messages ----

int64_t FixtureHome::addChat(const std::string& identifier,
                             const std::vector<ChatMessage>& messages, int style) {
  Db& db = open(Store::Messages);
  Write w(*this, db);
  // A chat with the same identifier and style is reused, so later calls add their messages to it.
  std::optional<int64_t> chat =
      w.find("SELECT ROWID FROM chat WHERE chat_identifier = ? AND style = ?", identifier, style);
  // A "@" anywhere or a leading "+" picks iMessage, and anything else picks SMS; an identifier "x"
  // gives SMS.
  const char* service =
      identifier.find('@') != std::string::npos || identifier.starts_with("+") ? "iMessage" : "SMS";
  if (!chat) {
    // Style 45 puts ";-;" between service and identifier, and any other style puts ";+;": style 45
    // with identifier "x" gives "SMS;-;x".
    std::string guid = std::string(service) + (style == 45 ? ";-;" : ";+;") + identifier;
    chat =
        w.run("INSERT INTO chat (guid, style, chat_identifier, service_name) VALUES (?, ?, ?, ?)",
              guid, style, identifier, service);
  }
  for (const ChatMessage& m : messages) {
    int64_t date = nanosSince2001(m.date);
    // Each message gets a fresh GUID and a join row carrying the same nanosecond date, which ties
    // the message to the chat.
    int64_t row = w.run(
        "INSERT INTO message (guid, text, attributedBody, date, is_from_me, is_read, "
        "associated_message_type, service) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        newGuid(), m.text, Blob{m.body}, date, m.fromMe, m.read, m.associatedType, service);
    w.run("INSERT INTO chat_message_join (chat_id, message_id, message_date) VALUES (?, ?, ?)",
          *chat, row, date);
  }
  // Returns the chat's ROWID even when no messages are given.
  return *chat;
}

// ---- WhatsApp ----

int64_t FixtureHome::addWhatsAppChat(const WhatsAppChat& chat,
                                     const std::vector<WhatsAppMessage>& messages) {
  // Always creates a new session and never reuses one. The Write here makes the messages added
  // below part of the same transaction.
  Write w(*this, open(Store::WhatsApp));
  int64_t key = w.run(
      "INSERT INTO ZWACHATSESSION (ZCONTACTJID, ZPARTNERNAME, ZUNREADCOUNT, ZSESSIONTYPE, "
      "ZARCHIVED, ZREMOVED) VALUES (?, ?, ?, ?, ?, ?)",
      chat.jid, chat.name, chat.unread, chat.sessionType, chat.archived, chat.removed);
  addWhatsAppMessages(key, messages);
  return key;
}

void FixtureHome::addWhatsAppMessages(int64_t chat, const std::vector<WhatsAppMessage>& messages) {
  Write w(*this, open(Store::WhatsApp));
  for (const WhatsAppMessage& m : messages) {
    std::optional<int64_t> member;
    // A member row is found or made only when a name is given; otherwise ZGROUPMEMBER stays NULL.
    if (!m.member.empty() || !m.memberFirstName.empty()) {
      auto orNull = [](const std::string& s) {
        return s.empty() ? std::nullopt : std::optional<std::string>(s);
      };
      // Empty names become NULL, and "IS ?" matches NULL to NULL. A member with only the first
      // name "Ann" therefore finds the row whose ZCONTACTNAME is NULL and ZFIRSTNAME is "Ann".
      member = w.find(
          "SELECT Z_PK FROM ZWAGROUPMEMBER WHERE ZCHATSESSION = ? AND ZCONTACTNAME IS ? AND "
          "ZFIRSTNAME IS ?",
          chat, orNull(m.member), orNull(m.memberFirstName));
      if (!member) {
        member = w.run(
            "INSERT INTO ZWAGROUPMEMBER (ZCHATSESSION, ZCONTACTNAME, ZFIRSTNAME) VALUES (?, ?, ?)",
            chat, orNull(m.member), orNull(m.memberFirstName));
      }
    }
    w.run(
        "INSERT INTO ZWAMESSAGE (ZCHATSESSION, ZISFROMME, ZTEXT, ZMESSAGEDATE, ZMESSAGETYPE, "
        "ZGROUPEVENTTYPE, ZGROUPMEMBER, ZPUSHNAME) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        chat, m.fromMe, m.text, secondsSince2001(m.date), m.kind, m.groupEvent, member, m.pushName);
  }
}

// ---- Mail ----

void FixtureHome::setMailVersion(const std::string& folder) {
  // Closing the Mail store, which also ends its share of a bulk, makes the next open use the new
  // folder. Passing the same folder keeps the open store.
  if (folder == mailVersion_) return;
  closeDb(dbs_[static_cast<int>(Store::Mail)]);
  mailVersion_ = folder;
}

void FixtureHome::setMailAccount(const std::string& address) { mailAccount_ = address; }

std::string FixtureHome::mailboxURL(const std::string& mailbox) const {
  // Text that already holds "://" is taken as a full URL and used as it is.
  if (mailbox.find("://") != std::string::npos) return mailbox;
  std::string account;
  // Only "@" is encoded in the account, and each one becomes "%40" before the encoded mailbox path
  // is appended.
  for (char c : mailAccount_) account += c == '@' ? std::string("%40") : std::string(1, c);
  return "imap://" + account + "/" + encodeMailboxPath(mailbox);
}

// Reuses the lowest ROWID with this address. A non-empty name that differs from the stored comment
// replaces it, while an empty name leaves it alone. The query is stepped by hand to read both
// columns.
int64_t FixtureHome::addressRow(Db& db, const std::string& address, const std::string& name) {
  Write w(*this, db);
  sqlite3_stmt* find = statement(
      db, "SELECT ROWID, comment FROM addresses WHERE address = ? ORDER BY ROWID LIMIT 1");
  sqlite3_reset(find);
  bindOne(find, 1, address);
  int rc = sqlite3_step(find);
  if (rc == SQLITE_ROW) {
    int64_t row = sqlite3_column_int64(find, 0);
    const char* comment = reinterpret_cast<const char*>(sqlite3_column_text(find, 1));
    if (!name.empty() && name != (comment ? comment : "")) {
      w.run("UPDATE addresses SET comment = ? WHERE ROWID = ?", name, row);
    }
    return row;
  }
  if (rc != SQLITE_DONE) fail(db.handle, "address lookup");
  // A new address keeps the name given, an empty string included.
  return w.run("INSERT INTO addresses (address, comment) VALUES (?, ?)", address, name);
}

int64_t FixtureHome::mailboxRow(Db& db, const std::string& mailbox) {
  Write w(*this, db);
  std::string url = mailboxURL(mailbox);
  // Mailboxes are shared by URL, so "INBOX" and its full URL map to the same row.
  if (auto row = w.find("SELECT ROWID FROM mailboxes WHERE url = ?", url)) return *row;
  return w.run("INSERT INTO mailboxes (url) VALUES (?)", url);
}

int64_t FixtureHome::addMail(const MailMessage& mail) {
  Db& db = open(Store::Mail);
  Write w(*this, db);
  // Sender, subject and summary rows are shared with earlier mails of the same value; a mail
  // without a summary gets NULL.
  int64_t sender = addressRow(db, mail.from, mail.fromName);
  std::optional<int64_t> subject =
      w.find("SELECT ROWID FROM subjects WHERE subject = ?", mail.subject);
  if (!subject) subject = w.run("INSERT INTO subjects (subject) VALUES (?)", mail.subject);
  std::optional<int64_t> summary;
  if (!mail.summary.empty()) {
    summary = w.find("SELECT ROWID FROM summaries WHERE summary = ?", mail.summary);
    if (!summary) summary = w.run("INSERT INTO summaries (summary) VALUES (?)", mail.summary);
  }
  std::optional<std::string> header;
  // An empty messageId is stored as NULL; every mail gets its own global data row.
  if (!mail.messageId.empty()) header = mail.messageId;
  int64_t global = w.run("INSERT INTO message_global_data (message_id_header) VALUES (?)", header);
  int64_t conversation = mail.conversation;
  // Conversation 0 asks for a new conversation, whose ROWID becomes the id. A given id is inserted
  // only if missing, so mails passing the same id share a thread.
  if (conversation == 0) {
    conversation = w.run("INSERT INTO conversations DEFAULT VALUES");
  } else {
    w.run("INSERT OR IGNORE INTO conversations (conversation_id) VALUES (?)", conversation);
  }
  std::vector<int64_t> boxes;
  for (const std::string& m : mail.mailboxes) boxes.push_back(mailboxRow(db, m));
  // A mail without mailboxes goes to INBOX. The first mailbox becomes the message's own, and every
  // mailbox gets a label.
  if (boxes.empty()) boxes.push_back(mailboxRow(db, "INBOX"));

  // A zero list hash or unsubscribe type is stored as NULL.
  auto orNull = [](int64_t v) { return v == 0 ? std::nullopt : std::optional<int64_t>(v); };
  // Dates are floored to whole seconds and used for sent, received and display alike: 99.9 becomes
  // 99.
  int64_t date = static_cast<int64_t>(std::floor(mail.date));
  // Bit 1 marks read and bit 2 marks deleted, so a read and deleted mail gets 3, which the bulk
  // recount reads back.
  int flags = (mail.read ? 1 : 0) | (mail.deleted ? 2 : 0);
  int64_t message = w.run(
      "INSERT INTO messages (global_message_id, sender, subject, summary, date_sent, "
      "date_received, display_date, mailbox, flags, read, deleted, conversation_id, list_id_hash, "
      "unsubscribe_type, automated_conversation, is_urgent) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      global, sender, *subject, summary, date, date, date, boxes.front(), flags, mail.read,
      mail.deleted, conversation, orNull(mail.listIdHash), orNull(mail.unsubscribeType),
      mail.automated, mail.urgent);

  for (int64_t box : boxes) {
    w.run("INSERT OR IGNORE INTO labels (message_id, mailbox_id) VALUES (?, ?)", message, box);
  }
  // Recipients keep their order as positions 0, 1 and so on, with type 0, and each address row is
  // shared the way the sender's is.
  for (size_t p = 0; p < mail.to.size(); ++p) {
    int64_t address = addressRow(db, mail.to[p], "");
    w.run("INSERT INTO recipients (message, address, type, position) VALUES (?, ?, 0, ?)", message,
          address, p);
  }
  // The conversation id is returned so further mails can join the thread.
  return conversation;
}

int64_t FixtureHome::addSentMail(const std::vector<std::string>& to, double date,
                                 const std::string& subject) {
  // Sends from the address set by setMailAccount, already read, into the "Posta inviata" mailbox,
  // with no sender name.
  return addMail({.from = mailAccount_,
                  .subject = subject,
                  .date = date,
                  .read = true,
                  .mailboxes = {"Posta inviata"},
                  .to = to});
}

// ---- Calls ----

void FixtureHome::addCall(const Call& call) {
  // Dates are stored as seconds past kReferenceDateOffset.
  Write w(*this, open(Store::Calls));
  w.run(
      "INSERT INTO ZCALLRECORD (ZADDRESS, ZNAME, ZDATE, ZANSWERED, ZORIGINATED) "
      "VALUES (?, ?, ?, ?, ?)",
      call.address, call.name, secondsSince2001(call.date), call.answered, call.originated);
}

// ---- Bulk mode ----

void FixtureHome::beginBulk() {
  // Repeated calls do nothing. Stores that are already open start their long transaction now, and
  // stores opened later start theirs in open.
  if (bulk_) return;
  bulk_ = true;
  for (Db& db : dbs_) {
    if (db.handle != nullptr) startBulk(db);
  }
}

void FixtureHome::endBulk() {
  // Outside bulk mode there is nothing to finish. Each open store commits its transaction, and
  // Mail also gets its counts and triggers back.
  if (!bulk_) return;
  for (Db& db : dbs_) {
    if (db.handle != nullptr) finishBulk(db);
  }
  bulk_ = false;
}

// The triggers by which Mail keeps its mailbox counts on every insert cost several times the
// insert itself. A bulk drops them and, at its end, applies their summed effect on the new
// messages and puts them back. For the rows this builder writes (message_id 0, mailboxes without
// source, labels written after their message) the result is the same as with the triggers.
constexpr const char* kMailCountTriggers =
    "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name IN "
    "('after_insert_message', 'after_insert_message_unread', 'after_insert_label')";

void FixtureHome::startBulk(Db& db) {
  // Opens the transaction that each Write's destructor later cuts every 50000 statements and that
  // finishBulk commits.
  execOrDie(db.handle, "BEGIN");
  db.pending = 0;
  if (db.store != Store::Mail) return;
  sqlite3_stmt* triggers = statement(db, kMailCountTriggers);
  sqlite3_reset(triggers);
  std::vector<std::string> names;
  // Names and trigger SQL are read in full, and the query is reset before any DROP changes the
  // schema it reads. The SQL is kept so each trigger can be recreated.
  while (sqlite3_step(triggers) == SQLITE_ROW) {
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(triggers, 0)));
    db.suspended.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(triggers, 1)));
  }
  sqlite3_reset(triggers);
  for (const std::string& name : names) execOrDie(db.handle, "DROP TRIGGER " + name);
  // Records the highest ROWID before the bulk: with 120 messages already stored, rows 121 and up
  // belong to the bulk and are the only ones recounted.
  db.bulkAfter = stepWith(db.handle, statement(db, "SELECT IFNULL(MAX(ROWID), 0) FROM messages"));
}

void FixtureHome::finishBulk(Db& db) {
  // When no trigger was suspended, as in a store that lacks them, nothing is recounted and the
  // bulk just commits.
  if (db.store == Store::Mail && !db.suspended.empty()) {
    // bulk_ is still set here, since endBulk and close clear it afterwards, so this Write opens no
    // transaction and its updates commit with the bulk.
    Write w(*this, db);
    auto count = [](const char* condition) {
      return std::string("(SELECT COUNT(*) FROM messages m WHERE m.ROWID > ?1 AND ") +
             "m.mailbox = mailboxes.ROWID AND " + condition + ")";
    };
    // ?1 binds bulkAfter once for every subquery. For each mailbox without a source, a new message
    // with flags 0 adds one to total, unseen, unread and, if its message_id is 0, the adjusted
    // count. Flags 1 adds to total only, and flags 2 adds to total, unseen and deleted.
    w.run("UPDATE mailboxes SET total_count = total_count + " + count("1") +
              ", unseen_count = unseen_count + " + count("m.flags&1 = 0") +
              ", deleted_count = deleted_count + " + count("m.flags&2 != 0") +
              ", unread_count = unread_count + " + count("m.flags&3 = 0") +
              ", unread_count_adjusted_for_duplicates = unread_count_adjusted_for_duplicates + " +
              count("m.flags&3 = 0 AND m.message_id = 0") + " WHERE source ISNULL",
          db.bulkAfter);
    // Every new message that is neither read nor deleted gets a row, with a message_id of 0 stored
    // as NULL by NULLIF.
    w.run(
        "INSERT OR IGNORE INTO duplicates_unread_count (message_id, mailbox_id) "
        "SELECT NULLIF(message_id, 0), mailbox FROM messages WHERE ROWID > ? AND flags&3 = 0 "
        "ORDER BY ROWID",
        db.bulkAfter);
    // The saved trigger SQL recreates the triggers only after the recount, and the COMMIT below
    // ends the bulk.
    for (const std::string& sql : db.suspended) execOrDie(db.handle, sql);
    db.suspended.clear();
  }
  execOrDie(db.handle, "COMMIT");
  db.pending = 0;
}

// ---- Files and archives ----

bool FixtureHome::touch(const std::filesystem::path& file, double seconds) {
  timespec times[2];
  // Access and modification times both become seconds since the Unix epoch, split into whole
  // seconds and nanoseconds: 12.25 gives 12 and 250000000, and -0.5 gives -1 and 500000000.
  // Returns false, rather than aborting, when the call fails.
  times[0].tv_sec = static_cast<time_t>(std::floor(seconds));
  times[0].tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  times[1] = times[0];
  return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

std::string FixtureHome::keyedArchiveBody(const std::string& text) {
  // Builds a class record: the first name becomes $classname, and all the names, in order, form
  // $classes.
  auto classInfo = [](std::initializer_list<const char*> classes) {
    plist_t info = plist_new_dict();
    plist_dict_set_item(info, "$classname", plist_new_string(*classes.begin()));
    plist_t chain = plist_new_array();
    for (const char* c : classes) plist_array_append_item(chain, plist_new_string(c));
    plist_dict_set_item(info, "$classes", chain);
    return info;
  };
  // $objects: 0 "$null", 1 the attributed string, 2 its text, 3 its attributes (an empty
  // dictionary), 4 and 5 the classes of 3 and 1.
  plist_t objects = plist_new_array();
  plist_array_append_item(objects, plist_new_string("$null"));
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "NSString", plist_new_uid(2));
  plist_dict_set_item(root, "NSAttributes", plist_new_uid(3));
  // UIDs are indexes into $objects, so the order of the appends below must match the layout
  // described above.
  plist_dict_set_item(root, "$class", plist_new_uid(5));
  plist_array_append_item(objects, root);
  plist_array_append_item(objects, plist_new_string(text.c_str()));
  plist_t attributes = plist_new_dict();
  plist_dict_set_item(attributes, "NS.keys", plist_new_array());
  plist_dict_set_item(attributes, "NS.objects", plist_new_array());
  plist_dict_set_item(attributes, "$class", plist_new_uid(4));
  plist_array_append_item(objects, attributes);
  plist_array_append_item(objects, classInfo({"NSDictionary", "NSObject"}));
  plist_array_append_item(objects, classInfo({"NSAttributedString", "NSObject"}));

  plist_t archive = plist_new_dict();
  plist_dict_set_item(archive, "$version", plist_new_uint(100000));
  plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
  plist_t top = plist_new_dict();
  plist_dict_set_item(top, "root", plist_new_uid(1));
  plist_dict_set_item(archive, "$top", top);
  plist_dict_set_item(archive, "$objects", objects);

  char* bytes = nullptr;
  uint32_t length = 0;
  // plist_to_bin allocates the bytes, which are copied out before being freed; freeing the archive
  // frees every item added to it.
  plist_to_bin(archive, &bytes, &length);
  std::string out(bytes, length);
  plist_to_bin_free(bytes);
  plist_free(archive);
  return out;
}

namespace {

// A typed-stream number: one signed byte unless it would read as a tag byte (0x81 to 0x91), else
// a 16- or 32-bit little-endian value behind its tag.
std::string streamNumber(int64_t n) {
  auto little = [](uint8_t tag, int64_t value, int size) {
    std::string out(1, static_cast<char>(tag));
    for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  // Numbers from -110 to 127 fit in one byte. 300 becomes 0x81 followed by 0x2C 0x01, and 70000
  // takes 0x82 and four bytes.
  if (n >= -110 && n <= 127) return std::string(1, static_cast<char>(n));
  if (n >= -32768 && n <= 32767) return little(0x81, n, 2);
  return little(0x82, n, 4);
}

}  // namespace

std::string FixtureHome::typedStreamBody(const std::string& text) {
  using namespace std::string_literals;
  // The run length counts UTF-16 units, while the string's prefix counts UTF-8 bytes: "é" has 2
  // bytes but 1 unit, so both counts are needed.
  const int32_t utf16Units = icu::UnicodeString::fromUTF8(text).length();
  // Version 4, "streamtyped" (little-endian numbers), system version 1000.
  std::string out = "\x04\x0bstreamtyped\x81\xe8\x03"s;
  // The type "@" (string 0); the root object (object 0) of the new class NSAttributedString
  // (object 1, version 0), whose superclass is the new class NSObject (object 2) with none.
  out += "\x84\x01@\x84\x84\x84\x12NSAttributedString\x00\x84\x84\x08NSObject\x00\x85"s;
  // Its first value, an object ("@", string 0): a new NSString (object 3, class object 4,
  // version 1, superclass NSObject) whose counted bytes ("+") are the text.
  out += "\x92\x84\x84\x84\x08NSString\x01\x94\x84\x01+"s;
  // The byte count, in streamNumber form, comes right before the raw UTF-8 text.
  out += streamNumber(static_cast<int64_t>(text.size())) + text + "\x86";
  // One attribute run ("iI": one run of the whole text in UTF-16 units) and its attributes, an
  // empty NSDictionary (object 5, class object 6) holding no entries ("i" 0).
  out += "\x84\x02iI"s + streamNumber(1) + streamNumber(utf16Units);
  out += "\x92\x84\x84\x84\x0cNSDictionary\x00\x94\x84\x01i\x00\x86"s;
  out += "\x86";
  return out;
}

}  // namespace zirta::testing
