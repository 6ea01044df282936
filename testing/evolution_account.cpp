/*
 * Builds Evolution's files on disk for tests. The constructor writes the account's and its
 * identity's source files. db() opens the summary database on first use and creates the chosen
 * layout's schema only when the file is new. table() adds a folder's row and message table the
 * first time the folder is used and caches the table name in tables_. addMail works out the flags,
 * the recipient and the hashed Message-ID and References, then inserts the row. next_ numbers both
 * the made-up Message-IDs and the uids. beginBulk and endBulk wrap many inserts in one
 * transaction, and close, also called by the destructor, releases the handle.
 */
#include "testing/evolution_account.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>

#include "testing/linux_schemas.h"

namespace zirta::testing {
namespace {

// Without a handle the SQLite message is left empty; `what` is the failing SQL or path.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  std::fprintf(stderr, "evolution account: %s\n  %s\n", db ? sqlite3_errmsg(db) : "", what.c_str());
  std::abort();
}

void execOrDie(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

// %Q puts the text in single quotes and doubles any quote inside it; used for table and index
// names spliced into SQL text.
std::string quoted(const std::string& text) {
  char* q = sqlite3_mprintf("%Q", text.c_str());
  std::string out(q);
  sqlite3_free(q);
  return out;
}

// Replaces every occurrence; the search resumes after the inserted value, so the value itself is
// never rescanned. replaced("a{x}b{x}", "{x}", "1") gives "a1b1".
std::string replaced(std::string text, const std::string& place, const std::string& value) {
  for (size_t at = text.find(place); at != std::string::npos;
       at = text.find(place, at + value.size())) {
    text.replace(at, place.size(), value);
  }
  return text;
}

// Stand-ins for Camel's hashes of a Message-ID: two 64-bit numbers that only equal ids share.
std::string hashOf(const std::string& id) {
  // Two running hashes that each fold in every byte in order, printed as two decimal numbers split
  // by a space, so the same id always gives the same pair.
  uint64_t hi = 14695981039346656037ull, lo = 1099511628211ull;
  for (unsigned char c : id) {
    hi = (hi ^ c) * 1099511628211ull;
    lo = (lo + c) * 6364136223846793005ull + 1442695040888963407ull;
  }
  return std::to_string(hi) + " " + std::to_string(lo);
}

// One value to bind: the number when set, else the text, else SQL NULL.
struct Binding {
  std::optional<int64_t> number;
  std::optional<std::string> text;
};

// Binds the values to ?1..?n in order and expects a single step to finish the statement; any
// failure aborts through fail.
void run(sqlite3* db, const std::string& sql, const std::vector<Binding>& values) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail(db, sql);
  for (size_t i = 0; i < values.size(); ++i) {
    const int at = static_cast<int>(i + 1);
    if (values[i].number) {
      sqlite3_bind_int64(stmt, at, *values[i].number);
    } else if (values[i].text) {
      // SQLITE_TRANSIENT makes SQLite keep its own copy of the text for the step.
      sqlite3_bind_text(stmt, at, values[i].text->c_str(), -1, SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(stmt, at);
    }
  }
  if (sqlite3_step(stmt) != SQLITE_DONE) fail(db, sql);
  sqlite3_finalize(stmt);
}

Binding num(int64_t n) { return {n, std::nullopt}; }
Binding txt(std::string t) { return {std::nullopt, std::move(t)}; }
// An empty string binds NULL, as EvolutionMail's preview rule asks.
Binding orNull(const std::string& t) { return t.empty() ? Binding{} : txt(t); }

}  // namespace

EvolutionMailAccount::EvolutionMailAccount(const std::filesystem::path& home, std::string uid,
                                           Layout layout, std::string address, std::string aliases)
    : home_(home), uid_(std::move(uid)), address_(std::move(address)), layout_(layout) {
  const std::filesystem::path sources = home_ / ".config/evolution/sources";
  std::filesystem::create_directories(sources);
  // The account names its identity uid_ + "-identity", and the identity's Parent names uid_ back.
  std::ofstream(sources / (uid_ + ".source"))
      << "[Data Source]\nDisplayName=" << address_ << "\nEnabled=true\nParent=\n\n"
      << "[Mail Account]\nBackendName=imapx\nIdentityUid=" << uid_ << "-identity\n";
  std::ofstream(sources / (uid_ + "-identity.source"))
      << "[Data Source]\nDisplayName=" << address_ << "\nEnabled=true\nParent=" << uid_ << "\n\n"
      << "[Mail Identity]\nAddress=" << address_ << "\nAliases=" << aliases
      << "\nName=Mario Rossi\n\n[Mail Submission]\nSentFolder=folder://" << uid_
      << "/Sent\nTransportUid=" << uid_ << "-transport\n";
}

EvolutionMailAccount::~EvolutionMailAccount() { close(); }

std::filesystem::path EvolutionMailAccount::summaryPath() const {
  return home_ / ".cache/evolution/mail" / uid_ / "folders.db";
}

// Opens on the first call and keeps the handle. The schema runs only when the file did not exist
// before opening, so reopening after close() keeps the mails already written.
sqlite3* EvolutionMailAccount::db() {
  if (db_ != nullptr) return db_;
  std::filesystem::create_directories(summaryPath().parent_path());
  const bool fresh = !std::filesystem::exists(summaryPath());
  if (sqlite3_open(summaryPath().c_str(), &db_) != SQLITE_OK) fail(db_, summaryPath());
  if (fresh) {
    execOrDie(db_, layout_ == Layout::kFolderTables ? kEvolutionFoldersSchema346
                                                    : kEvolutionFoldersSchema358);
  }
  return db_;
}

// Cached per folder, so each folder's row and table are created only once.
std::string EvolutionMailAccount::table(const std::string& folder) {
  if (auto it = tables_.find(folder); it != tables_.end()) return it->second;
  sqlite3* d = db();
  std::string name;
  // In this layout the table is named after the folder itself, with the template's placeholders
  // filled with quoted names.
  if (layout_ == Layout::kFolderTables) {
    run(d,
        "INSERT INTO folders (folder_name, version, flags, nextuid, time, saved_count, "
        "unread_count, deleted_count, junk_count, visible_count, jnd_count, bdata) VALUES (?, 14, "
        "0, 1, 0, 0, 0, 0, 0, 0, 0, '')",
        {txt(folder)});
    std::string sql = kEvolutionFolderTable346;
    sql = replaced(sql, "{folder_version}", quoted(folder + "_version"));
    sql = replaced(sql, "{index_del}", quoted("DELINDEX-" + folder));
    sql = replaced(sql, "{index_junk}", quoted("JUNKINDEX-" + folder));
    sql = replaced(sql, "{index_read}", quoted("READINDEX-" + folder));
    sql = replaced(sql, "{folder}", quoted(folder));
    execOrDie(d, sql);
    name = folder;
  } else {
    // Ids count up from 1 in order of first use: the first folder gets messages_1, the second
    // messages_2.
    const int64_t id = static_cast<int64_t>(tables_.size()) + 1;
    run(d,
        "INSERT INTO folders (folder_name, version, flags, nextuid, time, saved_count, "
        "unread_count, deleted_count, junk_count, visible_count, jnd_count, bdata, folder_id) "
        "VALUES (?, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, '', ?)",
        {txt(folder), num(id)});
    execOrDie(d, replaced(kEvolutionFolderTable358, "{id}", std::to_string(id)));
    name = "messages_" + std::to_string(id);
  }
  return tables_[folder] = name;
}

void EvolutionMailAccount::addFolder(const std::string& name) { table(name); }

std::string EvolutionMailAccount::addMail(const EvolutionMail& mail) {
  const std::string t = table(mail.folder);
  const std::string id =
      mail.messageId.empty() ? "e" + std::to_string(next_) + "@example.org" : mail.messageId;
  // "part" holds the mail's own hash pair, the number of references, then one pair per reference;
  // one reference gives "h l 1 h2 l2".
  std::string part = hashOf(id) + " " + std::to_string(mail.references.size());
  for (const std::string& r : mail.references) part += " " + hashOf(r);
  // Bits: read 16, deleted 2, junk 128, flagged 8; a read, flagged mail gets 24.
  const int64_t flags = (mail.read ? 16 : 0) | (mail.deleted ? 2 : 0) | (mail.junk ? 128 : 0) |
                        (mail.flagged ? 8 : 0);
  const std::string uid = std::to_string(next_++);
  // Truncated to whole seconds.
  const int64_t date = static_cast<int64_t>(mail.date);
  const std::string to = mail.to.empty() ? "Mario Rossi <" + address_ + ">" : mail.to;
  // List mails carry a fixed list address in mlist; other mails leave it empty.
  const std::string list = mail.list ? "lista@lists.example.org" : "";
  // The folder-table layout also stores read, deleted, important and junk as separate columns next
  // to flags; the other layout keeps only flags.
  if (layout_ == Layout::kFolderTables) {
    run(db(),
        "INSERT INTO " + quoted(t) +
            " (uid, flags, msg_type, read, deleted, replied, important, junk, attachment, dirty, "
            "size, dsent, dreceived, subject, mail_from, mail_to, mail_cc, mlist, "
            "followup_flag, followup_completed_on, followup_due_by, part, labels, usertags, "
            "cinfo, bdata, userheaders, preview, created, modified) VALUES (?, ?, 0, ?, ?, 0, ?, "
            "?, 0, 0, 1000, ?, ?, ?, ?, ?, '', ?, '', '', '', ?, '', '', '', '', '', ?, '', '')",
        {txt(uid), num(flags), num(mail.read), num(mail.deleted), num(mail.flagged), num(mail.junk),
         num(date), num(date), txt(mail.subject), txt(mail.from), txt(to), txt(list), txt(part),
         orNull(mail.preview)});
  } else {
    run(db(),
        "INSERT INTO " + quoted(t) +
            " (uid, flags, msg_type, dirty, size, dsent, dreceived, subject, mail_from, mail_to, "
            "mail_cc, mlist, part, labels, usertags, cinfo, bdata, userheaders, preview) VALUES "
            "(?, ?, 0, 0, 1000, ?, ?, ?, ?, ?, '', ?, ?, '', '', '', '', '', ?)",
        {txt(uid), num(flags), num(date), num(date), txt(mail.subject), txt(mail.from), txt(to),
         txt(list), txt(part), orNull(mail.preview)});
  }
  return id;
}

std::string EvolutionMailAccount::addSentMail(const std::string& to, double date,
                                              const std::string& subject,
                                              const std::string& inReplyTo) {
  // Always read, in Sent, and from the account's own address.
  EvolutionMail mail{.from = "Mario Rossi <" + address_ + ">",
                     .to = to,
                     .subject = subject,
                     .date = date,
                     .folder = "Sent",
                     .read = true};
  if (!inReplyTo.empty()) mail.references = {inReplyTo};
  return addMail(mail);
}

void EvolutionMailAccount::exec(const std::string& sql) { execOrDie(db(), sql); }
// BEGIN and COMMIT must pair up: a second beginBulk before endBulk makes SQLite refuse, and
// execOrDie aborts.
void EvolutionMailAccount::beginBulk() { execOrDie(db(), "BEGIN"); }
void EvolutionMailAccount::endBulk() { execOrDie(db(), "COMMIT"); }

void EvolutionMailAccount::close() {
  // Resetting db_ lets a later db() reopen the file, and makes the destructor's call do nothing.
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

void addEvolutionContact(const std::filesystem::path& home, const std::string& vcard, bool isList) {
  // Each call opens the book, inserts one card and closes it; the schema runs only when the file
  // is new.
  const std::filesystem::path path = home / ".local/share/evolution/addressbook/system/contacts.db";
  std::filesystem::create_directories(path.parent_path());
  const bool fresh = !std::filesystem::exists(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail(db, path);
  if (fresh) execOrDie(db, kEvolutionContactsSchema);
  // One counter for the whole process, so uids run pas-id-1, pas-id-2, … across every home and
  // call.
  static int64_t next = 1;
  run(db, "INSERT INTO 'folder_id' (uid, is_list, vcard) VALUES (?, ?, ?)",
      {txt("pas-id-" + std::to_string(next++)), num(isList), txt(vcard)});
  sqlite3_close(db);
}

void addGeneratedEvolution(EvolutionMailAccount& account, uint64_t seed, double now, int mails,
                           int days) {
  // The same seed, now, mails and days always give the same mails.
  std::mt19937_64 random(seed);
  auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
  const char* const subjects[] = {"Cena sabato?", "Il preventivo",  "Riunione di lunedì",
                                  "Le foto",      "Domanda veloce", "Aggiornamento"};
  const char* const previews[] = {"Ciao, ci vediamo sabato?",           "Ti mando il preventivo.",
                                  "Confermi la riunione? Fammi sapere", "",
                                  "Hai un minuto per una domanda?",     "Tutto bene, grazie"};
  account.beginBulk();
  int made = 0;
  // Each pass writes one thread of 1 to 4 mails with one other party. The inner loop also stops
  // once `mails` is reached, so the last thread may be shorter.
  while (made < mails) {
    // The user writes to a few dozen of the people who write: only they are known.
    constexpr int kCorrespondents = 40;
    const int other = pick(300);
    const bool writesBack = other < kCorrespondents;
    static const char* const kinds[] = {"", "", "", "", "noreply.", "newsletter."};
    const std::string address =
        std::string(kinds[other % 6]) + "persona" + std::to_string(other) + "@example.net";
    const std::string from =
        chance(0.7) ? "Persona " + std::to_string(other) + " <" + address + ">" : address;
    const double start = now - std::uniform_real_distribution<>(0, days * 86400.0)(random);
    const int length = 1 + pick(4);
    const int subject = pick(6);
    std::vector<std::string> chain;
    for (int i = 0; i < length && made < mails; ++i, ++made) {
      // Mail i lies i times a fresh 1–30 hour step after start, capped one minute before now; with
      // i = 2 and a 4-hour draw it lands 8 hours after start.
      const double date = std::min(start + i * 3600.0 * (1 + pick(30)), now - 60);
      // Only correspondents get the user's own mails, about 30% of their thread.
      const bool mine = writesBack && chance(0.3);
      // Only mails from the last 15 days can be unread: a mail is read when it is the user's,
      // older, or in 40% of the rest.
      const bool recent = date > now - 15 * 86400.0;
      EvolutionMail mail{.from = mine ? "Mario Rossi <" + account.address() + ">" : from,
                         .to = mine ? from : "",
                         .subject = (i == 0 ? "" : "Re: ") + std::string(subjects[subject]),
                         .preview = previews[pick(6)],
                         .date = date,
                         .folder = mine ? "Sent" : (chance(0.08) ? "Archivio" : "INBOX"),
                         .read = mine || !recent || chance(0.4),
                         .flagged = chance(0.06),
                         .list = chance(0.08),
                         .deleted = chance(0.03),
                         .junk = chance(0.02),
                         .references = chance(0.9) ? chain : std::vector<std::string>{}};
      // Every id joins the chain, so a later mail references all earlier mails of its thread, in
      // 90% of cases.
      chain.push_back(account.addMail(mail));
    }
  }
  // A single commit for all generated mails.
  account.endBulk();
}

}  // namespace zirta::testing
