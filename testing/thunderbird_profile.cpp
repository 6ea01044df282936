#include "testing/thunderbird_profile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "testing/linux_schemas.h"

namespace zirta::testing {
namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  std::fprintf(stderr, "thunderbird profile: %s\n  %s\n", db ? sqlite3_errmsg(db) : "",
               what.c_str());
  std::abort();
}

void execOrDie(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

sqlite3* openOrDie(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail(db, path.string());
  return db;
}

// Runs one statement with its values bound in order (integers, texts, or NULL for nullopt).
struct Value {
  std::optional<int64_t> number;
  std::optional<std::string> text;
  Value(int64_t n) : number(n) {}
  Value(int n) : number(n) {}
  Value(std::string t) : text(std::move(t)) {}
  Value(const char* t) : text(t) {}
  Value(std::nullopt_t) {}
};

int64_t run(sqlite3* db, const std::string& sql, const std::vector<Value>& values) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail(db, sql);
  for (size_t i = 0; i < values.size(); ++i) {
    const int at = static_cast<int>(i + 1);
    if (values[i].number) {
      sqlite3_bind_int64(stmt, at, *values[i].number);
    } else if (values[i].text) {
      sqlite3_bind_text(stmt, at, values[i].text->c_str(), -1, SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(stmt, at);
    }
  }
  if (sqlite3_step(stmt) != SQLITE_DONE) fail(db, sql);
  sqlite3_finalize(stmt);
  return sqlite3_last_insert_rowid(db);
}

// The attribute definitions Debian 12's Thunderbird writes into a fresh profile, and the two
// bindings of "fromMe" and "toMe" to the user's identity (1).
constexpr const char* kAttributeDefinitions =
    R"sql(INSERT INTO attributeDefinitions (id, attributeType, extensionName, name, parameter) VALUES
 (32,2,'built-in','subjectMatches',NULL),(33,0,'built-in','folder',NULL),(34,2,'built-in','account',NULL),(35,0,'built-in','messageKey',NULL),
 (36,0,'built-in','_deleted',NULL),(37,2,'built-in','fulltextMatches',NULL),(38,2,'built-in','bodyMatches',NULL),(39,2,'built-in','attachmentNamesMatch',NULL),
 (40,2,'built-in','authorMatches',NULL),(41,2,'built-in','recipientsMatch',NULL),(42,0,'built-in','conversation',NULL),(43,0,'built-in','from',NULL),
 (44,0,'built-in','to',NULL),(45,0,'built-in','cc',NULL),(46,0,'built-in','bcc',NULL),(47,0,'built-in','date',NULL),(48,0,'built-in','headerMessageID',NULL),
 (49,0,'built-in','attachmentTypes',NULL),(50,0,'built-in','isEncrypted',NULL),(51,0,'built-in','attachmentInfos',NULL),(52,1,'built-in','involves',NULL),
 (53,1,'built-in','recipients',NULL),(54,1,'built-in','fromMe',NULL),(55,0,'built-in','toMe',NULL),(56,0,'built-in','mailing-list',NULL),
 (57,3,'built-in','tag',NULL),(58,3,'built-in','star',NULL),(59,3,'built-in','read',NULL),(60,3,'built-in','repliedTo',NULL),(61,3,'built-in','forwarded',NULL),
 (62,2,'built-in','identities',NULL),(63,0,'built-in','name',NULL),(64,2,'built-in','popularity',NULL),(65,2,'built-in','frecency',NULL),
 (66,2,'built-in','contact',NULL),(67,0,'built-in','kind',NULL),(68,0,'built-in','value',NULL),(69,3,'built-in','freetag',NULL),
 (70,0,'im','time',NULL),(71,0,'im','title',NULL),(72,0,'im','path',NULL),(73,0,'im','content',NULL),(74,2,'im','fulltextMatches',NULL),(75,2,'im','date',NULL),
 (76,1,'built-in','fromMe',1),(77,0,'built-in','toMe',1);)sql";

std::string folderURI(const std::string& name) {
  std::string uri = "mailbox://nobody@Local%20Folders/";
  for (char c : name) uri += c == ' ' ? std::string("%20") : std::string(1, c);
  return uri;
}

int folderPriority(const std::string& name) {
  if (name == "Inbox") return 50;
  if (name == "Sent") return 60;
  if (name == "Trash" || name == "Outbox" || name == "Junk") return -1;
  return 0;
}

}  // namespace

ThunderbirdProfile::ThunderbirdProfile(const std::filesystem::path& home, std::string name,
                                       std::string root, bool isDefault) {
  const std::filesystem::path rootFolder = home / root;
  folder_ = rootFolder / name;
  std::filesystem::create_directories(folder_);
  const std::filesystem::path ini = rootFolder / "profiles.ini";
  std::string text;
  if (std::ifstream in(ini); in) text.assign(std::istreambuf_iterator<char>(in), {});
  if (text.empty()) text = "[General]\nStartWithLastProfile=1\nVersion=2\n";
  size_t count = 0;
  for (size_t at = text.find("[Profile"); at != std::string::npos;
       at = text.find("[Profile", at + 1)) {
    ++count;
  }
  text += "\n[Profile" + std::to_string(count) + "]\nName=" + name +
          "\nIsRelative=1\nPath=" + name + "\n" + (isDefault ? "Default=1\n" : "");
  std::ofstream(ini) << text;
  writePrefs("user_pref(\"mail.identity.id1.useremail\", \"" + user_ +
             "\");\nuser_pref(\"mail.identity.id1.fullName\", \"Mario Rossi\");\n");
}

ThunderbirdProfile::~ThunderbirdProfile() { close(); }

std::filesystem::path ThunderbirdProfile::indexPath() const {
  return folder_ / "global-messages-db.sqlite";
}

void ThunderbirdProfile::writePrefs(const std::string& text) const {
  std::ofstream(folder_ / "prefs.js")
      << "// Mozilla User Preferences\n\n// DO NOT EDIT THIS FILE.\n\n"
      << text;
}

sqlite3* ThunderbirdProfile::index() {
  if (index_ != nullptr) return index_;
  const bool fresh = !std::filesystem::exists(indexPath());
  index_ = openOrDie(indexPath());
  if (!fresh) return index_;
  execOrDie(index_, kGlodaSchema);
  // Thunderbird's tokenizer is its own: a real index names it, and stock SQLite then reads only
  // the plain content tables behind the full-text ones.
  execOrDie(index_,
            "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'tokenize "
            "porter', 'tokenize mozporter') WHERE name IN ('messagesText', 'conversationsText'); "
            "PRAGMA writable_schema = OFF;");
  execOrDie(index_, kAttributeDefinitions);
  sqlite3_close(index_);
  index_ = openOrDie(indexPath());
  for (const char* name : {"Trash", "Outbox", "Inbox", "Sent"}) folderId(name);
  identity(user_, "Mario Rossi");
  return index_;
}

int64_t ThunderbirdProfile::folderId(const std::string& name) {
  if (auto it = folders_.find(name); it != folders_.end()) return it->second;
  return folders_[name] = run(index(),
                              "INSERT INTO folderLocations (folderURI, dirtyStatus, name, "
                              "indexingPriority) VALUES (?, 0, ?, ?)",
                              {folderURI(name), name, folderPriority(name)});
}

int64_t ThunderbirdProfile::identity(const std::string& address, const std::string& name) {
  if (auto it = identities_.find(address); it != identities_.end()) {
    // The indexer names a contact after the first display name it meets.
    if (!name.empty()) {
      run(index(),
          "UPDATE contacts SET name = ? WHERE name = ? AND id = (SELECT contactID FROM "
          "identities WHERE id = ?)",
          {name, address, it->second});
    }
    return it->second;
  }
  const int64_t contact =
      run(index(),
          "INSERT INTO contacts (directoryUUID, contactUUID, popularity, frecency, name, "
          "jsonAttributes) VALUES (NULL, NULL, 0, 0, ?, NULL)",
          {name.empty() ? address : name});
  return identities_[address] = run(index(),
                                    "INSERT INTO identities (contactID, kind, value, description, "
                                    "relay) VALUES (?, 'email', ?, '', 0)",
                                    {contact, address});
}

int64_t ThunderbirdProfile::addMail(const GlodaMail& mail) {
  sqlite3* db = index();
  const int64_t me = identity(user_, "Mario Rossi");
  const int64_t from = identity(mail.from, mail.fromName);
  const bool fromMe = from == me;
  std::vector<int64_t> to;
  for (const std::string& address : mail.to.empty() ? std::vector<std::string>{user_} : mail.to) {
    to.push_back(identity(address, ""));
  }
  int64_t thread = mail.thread;
  if (thread == 0) {
    thread = run(db, "INSERT INTO conversations (subject) VALUES (?)", {mail.subject});
  }
  nlohmann::json attributes = {{"43", from},
                               {"44", to},
                               {"45", nlohmann::json::array()},
                               {"46", nlohmann::json::array()},
                               {"50", false},
                               {"51", nlohmann::json::array()},
                               {"58", mail.starred},
                               {"59", mail.read},
                               {"60", false},
                               {"61", false}};
  attributes["57"] = mail.important ? nlohmann::json::array({"$label1"}) : nlohmann::json::array();
  nlohmann::json pairs = nlohmann::json::array();
  if (fromMe) {
    for (int64_t r : to) pairs.push_back({me, r});
    attributes["54"] = pairs;
  } else if (std::find(to.begin(), to.end(), me) != to.end()) {
    attributes["55"] = nlohmann::json::array({nlohmann::json::array({me, from})});
  }
  if (mail.mailingList) {
    attributes["56"] = nlohmann::json::array({identity("lista@lists.example.org", "")});
  }
  const std::string messageId = mail.messageId.empty() ? "m" + std::to_string(nextCard_++) + "." +
                                                             std::to_string(thread) + "@example.org"
                                                       : mail.messageId;
  static int64_t offset = 0;
  offset += 337;
  const int64_t id = run(
      db,
      "INSERT INTO messages (folderID, messageKey, conversationID, date, "
      "headerMessageID, deleted, jsonAttributes, notability) VALUES (?, ?, ?, "
      "?, ?, ?, ?, 0)",
      {folderId(mail.folder), offset, thread, static_cast<int64_t>(std::llround(mail.date * 1e6)),
       messageId, mail.deleted ? 1 : 0, mail.json.value_or(attributes.dump())});
  std::string recipients;
  for (const std::string& r : mail.to.empty() ? std::vector<std::string>{user_} : mail.to) {
    recipients += (recipients.empty() ? "" : ", ") + r;
  }
  run(db,
      "INSERT INTO messagesText_content (docid, c0body, c1subject, c2attachmentNames, c3author, "
      "c4recipients) VALUES (?, ?, ?, NULL, ?, ?)",
      {id, mail.body, mail.subject, mail.fromName + " <" + mail.from + ">", recipients});
  run(db,
      "INSERT INTO messageAttributes (conversationID, messageID, attributeID, value) VALUES (?, "
      "?, 58, ?)",
      {thread, id, mail.starred ? 1 : 0});
  if (fromMe) {
    for (int64_t r : to) {
      run(db,
          "INSERT INTO messageAttributes (conversationID, messageID, attributeID, value) VALUES "
          "(?, ?, 76, ?)",
          {thread, id, r});
    }
  }
  return thread;
}

int64_t ThunderbirdProfile::addSentMail(const std::vector<std::string>& to, double date,
                                        const std::string& subject, int64_t thread) {
  return addMail({.from = user_,
                  .fromName = "Mario Rossi",
                  .to = to,
                  .subject = subject,
                  .body = "Ciao",
                  .date = date,
                  .folder = "Sent",
                  .read = true,
                  .thread = thread});
}

void ThunderbirdProfile::addCard(const std::string& vcard) {
  const std::filesystem::path path = folder_ / "abook.sqlite";
  if (abook_ == nullptr) {
    const bool fresh = !std::filesystem::exists(path);
    abook_ = openOrDie(path);
    if (fresh) execOrDie(abook_, kThunderbirdAddressBookSchema);
  }
  const std::string card = "card-" + std::to_string(nextCard_++);
  run(abook_, "INSERT INTO properties (card, name, value) VALUES (?, '_vCard', ?)", {card, vcard});
  run(abook_, "INSERT INTO properties (card, name, value) VALUES (?, 'PopularityIndex', '0')",
      {card});
}

void ThunderbirdProfile::exec(const std::string& sql) { execOrDie(index(), sql); }

void ThunderbirdProfile::beginBulk() { execOrDie(index(), "BEGIN"); }

void ThunderbirdProfile::endBulk() { execOrDie(index(), "COMMIT"); }

void ThunderbirdProfile::close() {
  if (index_ != nullptr) sqlite3_close(index_);
  if (abook_ != nullptr) sqlite3_close(abook_);
  index_ = abook_ = nullptr;
}

void addGeneratedThunderbird(ThunderbirdProfile& profile, uint64_t seed, double now, int mails,
                             int days) {
  std::mt19937_64 random(seed);
  auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
  const int people = 300;
  constexpr int kCorrespondents = 40;
  auto person = [&](int i) {
    static const char* const kinds[] = {"", "", "", "", "noreply.", "newsletter."};
    return std::string(kinds[i % 6]) + "persona" + std::to_string(i) + "@example.net";
  };
  const char* const subjects[] = {"Cena sabato?", "Il preventivo",  "Riunione di lunedì",
                                  "Le foto",      "Domanda veloce", "Aggiornamento"};
  const char* const bodies[] = {"Ciao, ci vediamo sabato?",           "Ti mando il preventivo.",
                                "Confermi la riunione? Fammi sapere", "Ecco le foto del viaggio",
                                "Hai un minuto per una domanda?",     "Tutto bene, grazie"};
  profile.beginBulk();
  int made = 0;
  while (made < mails) {
    // The user writes to a few dozen of the people who write: only they are known.
    const int other = pick(people);
    const bool writesBack = other < kCorrespondents;
    const double start = now - std::uniform_real_distribution<>(0, days * 86400.0)(random);
    const int length = 1 + pick(4);
    const int subject = pick(6);
    int64_t thread = 0;
    for (int i = 0; i < length && made < mails; ++i, ++made) {
      const double date = start + i * 3600.0 * (1 + pick(30));
      const bool mine = writesBack && chance(0.3);
      const bool recent = date > now - 15 * 86400.0;
      GlodaMail mail{
          .from = mine ? profile.userAddress() : person(other),
          .fromName =
              mine ? "Mario Rossi" : (chance(0.7) ? "Persona " + std::to_string(other) : ""),
          .to = mine ? std::vector<std::string>{person(other)} : std::vector<std::string>{},
          .subject = (i == 0 ? "" : "Re: ") + std::string(subjects[subject]),
          .body = bodies[pick(6)],
          .date = std::min(date, now - 60),
          .folder = mine ? "Sent" : (chance(0.08) ? "Archivio" : "Inbox"),
          .read = mine || !recent || chance(0.4),
          .starred = chance(0.05),
          .important = chance(0.05),
          .mailingList = chance(0.08),
          .deleted = chance(0.03),
          .thread = thread};
      if (chance(0.004)) mail.json = chance(0.5) ? "non è JSON" : "{\"59\": [[[[1]]]]";
      thread = profile.addMail(mail);
    }
  }
  profile.endBulk();
}

}  // namespace zirta::testing
