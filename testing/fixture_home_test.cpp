/*
 * Tests that each fixture database a FixtureHome builds matches the reference schema files, and
 * that readers' own queries find its rows. Each test opens the built databases read-only, as the
 * readers do, while the builder still holds them or after close(). It checks the returned rows
 * against values traced from the fixture descriptions. ReadOnly flattens every column to text so
 * that whole result sets compare as vectors, and archivedText reads the text back out of Messages'
 * keyed-archive bodies. Further tests cover bulk mode, the Mail count triggers, reopening a kept
 * folder and setting file times.
 */
#include "testing/fixture_home.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zirta/core/clock.h"

namespace zirta::testing {
namespace {

// A database opened the way the readers open it: read-only, through a "file:" URI.
class ReadOnly {
 public:
  // The "file:" URI with mode=ro, together with SQLITE_OPEN_URI, opens without write access and
  // never creates the file, so the database must already exist when a reader is made.
  explicit ReadOnly(const std::filesystem::path& path) {
    std::string uri = "file:" + path.string() + "?mode=ro";
    rc_ = sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  }
  ~ReadOnly() { sqlite3_close(db_); }
  // rc_ starts as SQLITE_ERROR and is overwritten by the open call's result, so ok() is true only
  // after a successful open.
  bool ok() const { return rc_ == SQLITE_OK; }

  // Every row, each column as text ("NULL" for NULL); blobs as their bytes.
  std::vector<std::vector<std::string>> rows(const std::string& sql) const {
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* s = nullptr;
    // A statement that fails to prepare is reported as a test failure rather than an abort, and
    // the caller gets no rows, which its size check then catches.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << "\n" << sql;
      return out;
    }
    // The loop ends on SQLITE_DONE or on any error alike, so a step error shows up only as missing
    // rows.
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        if (sqlite3_column_type(s, i) == SQLITE_NULL) {
          row.push_back("NULL");
        } else {
          // Asking for the blob of a number makes SQLite render it as text, so integers come back
          // as "2" and reals in SQLite's text form; column_bytes is read after column_blob so the
          // length matches those converted bytes.
          const void* bytes = sqlite3_column_blob(s, i);
          row.emplace_back(static_cast<const char*>(bytes), sqlite3_column_bytes(s, i));
        }
      }
      out.push_back(row);
    }
    sqlite3_finalize(s);
    return out;
  }
  std::string one(const std::string& sql) const {
    auto r = rows(sql);
    // Gives the first column of the first row, or "" when the query returns nothing.
    return r.empty() || r[0].empty() ? "" : r[0][0];
  }

 private:
  sqlite3* db_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

// Reads the whole file as bytes; a missing file yields an empty string, which then fails as an
// empty schema script or as an unreadable archive.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text of a keyed archive of an attributed string, following the archive's references
// the way an unarchiver does; empty when the shape is not that of an attributed string.
std::string archivedText(const std::string& bytes) {
  // A parse failure leaves archive null, and every step below checks for that and falls through to
  // an empty result.
  plist_t archive = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &archive);
  std::string text;
  auto string = [](plist_t node) {
    uint64_t length = 0;
    const char* p = node ? plist_get_string_ptr(node, &length) : nullptr;
    return p ? std::string(p, length) : std::string();
  };
  // Any node that is not a UID counts as 0, so a malformed reference points at the first entry of
  // $objects instead of failing.
  auto uid = [](plist_t node) {
    uint64_t v = 0;
    if (node && plist_get_node_type(node) == PLIST_UID) plist_get_uid_val(node, &v);
    return static_cast<uint32_t>(v);
  };
  plist_t objects = archive ? plist_dict_get_item(archive, "$objects") : nullptr;
  plist_t top = archive ? plist_dict_get_item(archive, "$top") : nullptr;
  // Only archives whose $archiver is NSKeyedArchiver and which have both $objects and $top are
  // followed; anything else gives "".
  if (objects && top && string(plist_dict_get_item(archive, "$archiver")) == "NSKeyedArchiver") {
    plist_t root = plist_array_get_item(objects, uid(plist_dict_get_item(top, "root")));
    plist_t cls = plist_array_get_item(objects, uid(plist_dict_get_item(root, "$class")));
    // ends_with accepts both the plain and the mutable attributed-string class names.
    if (string(plist_dict_get_item(cls, "$classname")).ends_with("AttributedString")) {
      plist_t str = plist_array_get_item(objects, uid(plist_dict_get_item(root, "NSString")));
      // The NSString reference may point straight at a string object or at a dictionary that keeps
      // it under NS.string, so both shapes are accepted.
      text = plist_get_node_type(str) == PLIST_STRING
                 ? string(str)
                 : string(plist_dict_get_item(str, "NS.string"));
    }
  }
  plist_free(archive);
  return text;
}

// Schema lines (type, name, statement) of a database, sorted: the columns and indexes a reader
// may meet.
std::vector<std::vector<std::string>> schemaOf(const ReadOnly& db) {
  // Names starting with sqlite_ are SQLite's own tables and autoindexes, so they are left out;
  // ordering by type then name makes two schemas comparable as vectors.
  return db.rows(
      "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
      "ORDER BY type, name");
}

// Indexed by the Store value's number, so its order must follow the enum; it only labels traces.
const char* const kAllStores[] = {"Messages", "WhatsApp", "Mail", "Calls"};

TEST(FixtureHome, BuildsEachDatabaseFromTheReferenceSchemaInWalMode) {
  std::filesystem::path schemas = fixturesDir() / "schemas";
  // The test is skipped, not failed, when the reference schema files are absent.
  if (!std::filesystem::exists(schemas)) GTEST_SKIP() << "no reference fixtures";
  struct Case {
    Store store;
    std::vector<std::string> files;
  } cases[] = {
      {Store::Messages, {"chat_db.sql"}},
      {Store::WhatsApp, {"whatsapp_chatstorage.sql"}},
      {Store::Mail, {"mail_envelope_index.sql", "mail_envelope_index_triggers.sql"}},
      {Store::Calls, {"callhistory.sql"}},
  };
  FixtureHome home;
  // All four stores are created empty and then closed, so that each database is checked in its
  // closed, checkpointed state.
  for (const Case& c : cases) home.create(c.store);
  home.close();
  for (const Case& c : cases) {
    SCOPED_TRACE(kAllStores[static_cast<int>(c.store)]);
    std::filesystem::path reference = home.path() / "reference.db";
    // The reference file is removed before each case so that each store's schema is built into an
    // empty database.
    std::filesystem::remove(reference);
    // Closed cleanly: the write-ahead log was folded in and removed.
    EXPECT_FALSE(std::filesystem::exists(home.dbPath(c.store).string() + "-wal"));
    sqlite3* ref = nullptr;
    ASSERT_EQ(sqlite3_open(reference.c_str(), &ref), SQLITE_OK);
    // Turning off synchronous writes only speeds up building the throwaway reference database.
    sqlite3_exec(ref, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    for (const std::string& file : c.files) {
      ASSERT_EQ(sqlite3_exec(ref, readFile(schemas / file).c_str(), nullptr, nullptr, nullptr),
                SQLITE_OK)
          << sqlite3_errmsg(ref);
    }
    sqlite3_close(ref);
    ReadOnly expected(reference);
    ReadOnly built(home.dbPath(c.store));
    ASSERT_TRUE(built.ok());
    auto builtSchema = schemaOf(built);
    // The built Messages database has triggers that the reference script lacks, so they are
    // counted and taken out before the two schemas are compared.
    if (c.store == Store::Messages) {
      // Messages also carries its triggers, less the three that call its own functions.
      int triggers = 0;
      std::erase_if(builtSchema, [&](const auto& row) {
        return row[0] == "trigger" ? (++triggers, true) : false;
      });
      EXPECT_EQ(triggers, 14);
    }
    EXPECT_EQ(builtSchema, schemaOf(expected));
    // Readers depend on the write-ahead log, so the journal mode is checked on the built file and
    // not only its tables.
    EXPECT_EQ(built.one("PRAGMA journal_mode"), "wal");
  }
}

TEST(FixtureHome, MessagesRowsAreFoundByTheUnreadQuery) {
  FixtureHome home;
  double now = nowSeconds();
  home.addChat("+393331234567",
               {
                   {.text = "Ciao", .date = now - 3600},
                   {.text = "letto", .date = now - 3000, .read = true},
                   {.text = "mio", .date = now - 2900, .fromMe = true},
                   {.text = "reazione", .date = now - 2800, .associatedType = 2000},
                   {.date = now - 2700, .body = FixtureHome::keyedArchiveBody("Vieni?")},
                   {.text = "vecchio", .date = now - 20 * 86400},
               });
  // A second call adds to the same chat; a group with the same identifier is another chat.
  home.addChat("+393331234567", {{.text = "Ci sei?", .date = now - 60}});
  home.addChat("+393331234567", {{.text = "gruppo", .date = now - 60}}, 43);
  home.addChat("12345", {{.text = "Codice 1234", .date = now - 120}});

  // The cutoff is 14 days (1209600 seconds) before now, moved to Messages' clock: seconds after
  // kReferenceDateOffset, then multiplied by 1e9 into the nanoseconds its date column holds.
  int64_t since = static_cast<int64_t>((now - kReferenceDateOffset - 1209600) * 1e9);
  std::string query =
      "SELECT c.chat_identifier, m.text, m.attributedBody, m.date\nFROM chat c\nJOIN "
      "chat_message_join cmj ON cmj.chat_id = c.ROWID\nJOIN message m ON m.ROWID = "
      "cmj.message_id\nWHERE c.style = 45 AND m.is_from_me = 0 AND m.is_read = 0 AND "
      "m.associated_message_type = 0 AND m.date > " +
      std::to_string(since) + "\nORDER BY m.date";
  // Read while the builder still holds the database open (the log in use) and after it closed.
  for (bool open : {true, false}) {
    SCOPED_TRACE(open ? "open" : "closed");
    // On the first pass the builder still has the database open, which shows that rows are visible
    // to another connection before any checkpoint.
    if (!open) home.close();
    ReadOnly db(home.dbPath(Store::Messages));
    ASSERT_TRUE(db.ok());
    auto rows = db.rows(query);
    // Four of the nine messages match: "letto" is read, "mio" is from me, "reazione" has type
    // 2000, "vecchio" is 20 days old, and "gruppo" is in a style-43 chat; the rest, ordered by
    // date, are Ciao, the body-only message, "Codice 1234" and "Ci sei?".
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], "+393331234567");
    EXPECT_EQ(rows[0][1], "Ciao");
    EXPECT_EQ(rows[0][2], "NULL");
    // The stored nanoseconds are turned back into seconds since 1970 to show that the date
    // conversion round-trips within a millisecond.
    EXPECT_NEAR(std::stod(rows[0][3]) / 1e9 + kReferenceDateOffset, now - 3600, 1e-3);
    EXPECT_EQ(rows[1][1], "NULL");
    EXPECT_EQ(archivedText(rows[1][2]), "Vieni?");
    EXPECT_EQ(rows[2][0], "12345");
    EXPECT_EQ(rows[3][1], "Ci sei?");
    EXPECT_EQ(db.one("SELECT typeof(attributedBody) FROM message WHERE text IS NULL"), "blob");
    // Nine messages were added through four calls, and each got its own guid.
    EXPECT_EQ(db.one("SELECT COUNT(DISTINCT guid) FROM message"), "9");
  }
}

TEST(FixtureHome, KeyedArchiveBodyHasTheShapeFoundationWrites) {
  // The reader of shapes is checked first on an archive that Foundation itself wrote.
  std::filesystem::path real = fixturesDir() / "blobs/ka_keyed_NSAttributedString_0123456789.bin";
  if (std::filesystem::exists(real)) {
    // The shape reader is checked against a real archive first, so a later mismatch points at the
    // builder and not at archivedText.
    EXPECT_EQ(archivedText(readFile(real)), "0123456789");
  }
  for (std::string text : {"Ci vediamo alle 9?", "", "Perché 🙂 «così»"}) {
    SCOPED_TRACE(text);
    std::string body = FixtureHome::keyedArchiveBody(text);
    EXPECT_TRUE(body.starts_with("bplist00"));
    plist_t archive = nullptr;
    plist_from_memory(body.data(), static_cast<uint32_t>(body.size()), &archive);
    ASSERT_NE(archive, nullptr);
    uint64_t version = 0;
    plist_get_uint_val(plist_dict_get_item(archive, "$version"), &version);
    EXPECT_EQ(version, 100000u);
    plist_free(archive);
    // archivedText also returns "" for an archive of the wrong shape, so for empty text its result
    // would prove nothing and is not checked.
    if (!text.empty()) {
      EXPECT_EQ(archivedText(body), text);
    }
  }
}

TEST(FixtureHome, WhatsAppRowsAreFoundByTheChatAndGroupQueries) {
  FixtureHome home;
  double now = nowSeconds();
  int64_t anna =
      home.addWhatsAppChat({.jid = "393331234567@s.whatsapp.net", .name = "Anna", .unread = 2},
                           {{.text = "Ciao", .date = now - 600, .fromMe = true},
                            {.date = now - 500, .kind = 1},
                            {.text = "Ci sei?", .date = now - 400}});
  home.addWhatsAppChat({.jid = "393339999999@s.whatsapp.net", .unread = 1, .archived = true}, {});
  home.addWhatsAppChat({.jid = "120363@broadcast", .unread = 3}, {});
  int64_t group =
      home.addWhatsAppChat({.jid = "120363000@g.us", .unread = -1, .sessionType = 1},
                           {{.text = "Benvenuti", .date = now - 900, .groupEvent = 2},
                            {.text = "Marco dice", .date = now - 300, .member = "Marco Bianchi"},
                            {.text = "Giulia dice", .date = now - 200, .memberFirstName = "Giulia"},
                            {.text = "Luca dice", .date = now - 100, .pushName = "Luca"},
                            {.text = "ancora Marco", .date = now - 50, .member = "Marco Bianchi"}});
  home.addWhatsAppChat({.jid = "120363111@g.us", .unread = 4, .sessionType = 1, .removed = true},
                       {});

  ReadOnly db(home.dbPath(Store::WhatsApp));
  ASSERT_TRUE(db.ok());
  // Only Anna passes: the second one-to-one chat is archived, and the broadcast jid does not end
  // in @s.whatsapp.net.
  auto chats = db.rows(
      "SELECT Z_PK, IFNULL(ZPARTNERNAME, ''), IFNULL(ZCONTACTJID, ''), ZUNREADCOUNT FROM "
      "ZWACHATSESSION\nWHERE ZSESSIONTYPE = 0 AND IFNULL(ZARCHIVED, 0) = 0 AND "
      "IFNULL(ZUNREADCOUNT, 0) != 0\n  AND ZCONTACTJID LIKE '%@s.whatsapp.net'");
  EXPECT_EQ(chats, (std::vector<std::vector<std::string>>{
                       {std::to_string(anna), "Anna", "393331234567@s.whatsapp.net", "2"}}));
  // Of the two groups, the removed one is filtered out; the other has no name, so the query's
  // 'Gruppo' default shows, and its unread count of -1 still passes the != 0 test.
  auto groups = db.rows(
      "SELECT Z_PK, IFNULL(ZPARTNERNAME, 'Gruppo'), ZUNREADCOUNT FROM ZWACHATSESSION\nWHERE "
      "ZSESSIONTYPE = 1 AND IFNULL(ZARCHIVED, 0) = 0 AND IFNULL(ZREMOVED, 0) = 0 AND "
      "IFNULL(ZUNREADCOUNT, 0) != 0");
  EXPECT_EQ(groups,
            (std::vector<std::vector<std::string>>{{std::to_string(group), "Gruppo", "-1"}}));

  // Group-event messages are excluded, and the sender name falls back from the member's contact
  // name to the member's first name to the push name.
  auto messages = [&](int64_t chat) {
    return db.rows(
        "SELECT m.ZISFROMME, IFNULL(m.ZTEXT, ''), m.ZMESSAGEDATE, m.ZMESSAGETYPE,\n       "
        "IFNULL(g.ZCONTACTNAME, IFNULL(g.ZFIRSTNAME, IFNULL(m.ZPUSHNAME, '')))\nFROM ZWAMESSAGE m "
        "LEFT JOIN ZWAGROUPMEMBER g ON g.Z_PK = m.ZGROUPMEMBER\nWHERE m.ZCHATSESSION = " +
        std::to_string(chat) +
        " AND IFNULL(m.ZGROUPEVENTTYPE, 0) = 0\nORDER BY m.ZMESSAGEDATE DESC LIMIT 20");
  };
  // Newest first: "Ci sei?" from the other side, then the photo with NULL text shown as '' and
  // type 1, then "Ciao" from me.
  auto one = messages(anna);
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[0][0], "0");
  EXPECT_EQ(one[0][1], "Ci sei?");
  EXPECT_NEAR(std::stod(one[0][2]) + kReferenceDateOffset, now - 400, 1e-6);
  EXPECT_EQ(one[1][1], "");
  EXPECT_EQ(one[1][3], "1");
  EXPECT_EQ(one[2][0], "1");
  auto senders = messages(group);
  // "Benvenuti" is a group event and is dropped, leaving four messages; newest first, they are
  // named by member, push name, first name and member again.
  ASSERT_EQ(senders.size(), 4u);
  EXPECT_EQ(senders[0][4], "Marco Bianchi");
  EXPECT_EQ(senders[1][4], "Luca");
  EXPECT_EQ(senders[2][4], "Giulia");
  EXPECT_EQ(senders[3][4], "Marco Bianchi");
  // The two "Marco Bianchi" messages share one member row, and "Luca" has only a push name, so
  // just two member rows exist.
  EXPECT_EQ(db.one("SELECT COUNT(*) FROM ZWAGROUPMEMBER"), "2");
}

TEST(FixtureHome, MailRowsAreFoundByTheThreadCountAndStalenessQueries) {
  FixtureHome home;
  // Choosing V9 before the first mail places the index under the V9 folder, which is checked after
  // the mails are added.
  home.setMailVersion("V9");
  double now = nowSeconds();
  home.addSentMail({"anna@example.it"}, now - 30 * 86400, "Preventivo");
  // The expected row shows the lowercase address with this mail's name, so this differently cased
  // sender lands on the address row that the sent mail made known.
  int64_t thread = home.addMail({.from = "Anna@Example.it",
                                 .fromName = "Anna Verdi",
                                 .subject = "Re: Preventivo",
                                 .summary = "Mi confermi?",
                                 .date = now - 7200,
                                 .messageId = "<a1@example.it>"});
  home.addMail({.from = "anna@example.it",
                .subject = "Re: Preventivo",
                .date = now - 3600,
                .messageId = "<a2@example.it>",
                .conversation = thread});
  // This sender is unknown, but the mail is labelled Importanti and has no list, unsubscribe or
  // automation marks, so the importance branch of the query admits it.
  home.addMail({.from = "sconosciuto@example.org",
                .subject = "Domanda",
                .date = now - 1800,
                .mailboxes = {"INBOX", "[Gmail]/Importanti"}});
  // Same labels as the one before, but its list hash keeps it out of the important branch.
  home.addMail({.from = "lista@example.org",
                .subject = "Lista",
                .date = now - 1700,
                .listIdHash = 77,
                .mailboxes = {"INBOX", "[Gmail]/Importanti"}});
  home.addMail({.from = "altro@example.org", .subject = "Non importante", .date = now - 1600});
  home.addMail(
      {.from = "anna@example.it", .subject = "Cancellata", .date = now - 1500, .deleted = true});

  EXPECT_TRUE(std::filesystem::exists(home.path() / "Library/Mail/V9/MailData/Envelope Index"));
  ReadOnly db(home.dbPath(Store::Mail));
  ASSERT_TRUE(db.ok());
  std::string since = std::to_string(static_cast<int64_t>(now) - 1209600);
  auto threads = db.rows(
      "WITH sent AS (\n    SELECT l.message_id AS id FROM labels l JOIN mailboxes mb ON mb.ROWID "
      "= l.mailbox_id\n    WHERE mb.url LIKE '%Posta%20inviata' OR mb.url LIKE '%Sent%'),\nme AS "
      "(SELECT DISTINCT m.sender AS a FROM messages m JOIN sent ON sent.id = m.ROWID),\nknown AS "
      "(SELECT DISTINCT r.address AS a FROM recipients r JOIN sent ON sent.id = "
      "r.message),\nimportant AS (\n    SELECT l.message_id AS id FROM labels l JOIN mailboxes mb "
      "ON mb.ROWID = l.mailbox_id\n    WHERE mb.url LIKE '%Importanti' OR mb.url LIKE "
      "'%Important')\nSELECT a.address, IFNULL(a.comment, ''), IFNULL(sj.subject, ''), "
      "IFNULL(su.summary, ''), MIN(m.date_received), COUNT(*),\n       (SELECT g.message_id_header "
      "FROM messages m2 JOIN message_global_data g ON g.ROWID = m2.global_message_id\n        "
      "WHERE m2.conversation_id = m.conversation_id AND m2.read = 0 AND m2.deleted = 0 ORDER BY "
      "m2.date_received DESC LIMIT 1),\n       MAX(IFNULL(m.is_urgent, 0))\nFROM messages m\nJOIN "
      "addresses a ON a.ROWID = m.sender\nLEFT JOIN subjects sj ON sj.ROWID = m.subject\nLEFT "
      "JOIN summaries su ON su.ROWID = m.summary\nWHERE m.deleted = 0 AND m.read = 0 AND "
      "m.date_received > " +
      since +
      " AND m.sender NOT IN (SELECT a FROM me)\n  AND EXISTS (SELECT 1 FROM labels l JOIN "
      "mailboxes mb ON mb.ROWID = l.mailbox_id WHERE l.message_id = m.ROWID AND mb.url LIKE "
      "'%/INBOX')\n  AND (m.sender IN (SELECT a FROM known)\n       OR (m.ROWID IN (SELECT id FROM "
      "important) AND IFNULL(m.list_id_hash, 0) = 0\n           AND IFNULL(m.unsubscribe_type, 0) "
      "= 0 AND IFNULL(m.automated_conversation, 0) = 0))\nGROUP BY m.conversation_id "
      "ORDER BY MIN(m.date_received)");
  // Mail dates are stored as whole seconds, so the expected minimum dates are floored.
  std::string first = std::to_string(static_cast<int64_t>(std::floor(now - 7200)));
  std::string third = std::to_string(static_cast<int64_t>(std::floor(now - 1800)));
  // Anna's thread has two unread mails, and the newest Message-ID among them is <a2>; the unknown
  // sender's thread has no Message-ID, so it comes back as NULL.
  EXPECT_EQ(threads, (std::vector<std::vector<std::string>>{
                         {"anna@example.it", "Anna Verdi", "Re: Preventivo", "Mi confermi?", first,
                          "2", "<a2@example.it>", "0"},
                         {"sconosciuto@example.org", "", "Domanda", "", third, "1", "NULL", "0"}}));
  // Four unread inbox threads fall within the 14 days: Anna's, the unknown sender's, the list
  // mail's and "Non importante"'s; the deleted mail and the read sent mail do not count.
  EXPECT_EQ(db.one("SELECT COUNT(DISTINCT m.conversation_id) FROM messages m WHERE m.deleted = 0 "
                   "AND m.read = 0 AND m.date_received > " +
                   since +
                   " AND EXISTS (SELECT 1 FROM labels l JOIN mailboxes mb ON mb.ROWID = "
                   "l.mailbox_id WHERE l.message_id = m.ROWID AND mb.url LIKE '%/INBOX')"),
            "4");
  EXPECT_EQ(db.one("SELECT MAX(date_received) FROM messages WHERE deleted = 0"),
            std::to_string(static_cast<int64_t>(std::floor(now - 1600))));
  // All six inbox mails share one mailbox row, whose URL is built from the default account with
  // its @ percent-encoded.
  EXPECT_EQ(db.rows("SELECT url FROM mailboxes WHERE url LIKE '%/INBOX' LIMIT 6"),
            (std::vector<std::vector<std::string>>{{"imap://user%40example.com/INBOX"}}));
  // The index's own triggers keep the mailbox counts as Mail does.
  EXPECT_EQ(db.one("SELECT unread_count FROM mailboxes WHERE url LIKE '%/INBOX'"), "5");
}

TEST(FixtureHome, CallRowsAreFoundByTheCallQuery) {
  FixtureHome home;
  double now = nowSeconds();
  home.addCall({.address = "+393331234567", .name = "Anna", .date = now - 7200.25});
  home.addCall({.address = "3331234567", .date = now - 3600, .originated = true});
  home.addCall({.date = now - 1800, .answered = true});
  home.addCall({.address = "old@example.it", .date = now - 2 * 86400});
  ReadOnly db(home.dbPath(Store::Calls));
  ASSERT_TRUE(db.ok());
  char since[64];
  // %.17g prints the double with enough digits to round-trip, so the cutoff keeps the fractional
  // seconds of Calls' clock.
  std::snprintf(since, sizeof since, "%.17g", now - kReferenceDateOffset - 86400);
  auto rows = db.rows(std::string("SELECT IFNULL(ZADDRESS,''), IFNULL(ZNAME,''), ZDATE, "
                                  "ZANSWERED, ZORIGINATED FROM ZCALLRECORD WHERE ZDATE > ") +
                      since + " ORDER BY ZDATE");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "+393331234567");
  EXPECT_EQ(rows[0][1], "Anna");
  // The .25 of a second survives, because call dates are stored as reals and not as whole seconds.
  EXPECT_NEAR(std::stod(rows[0][2]) + kReferenceDateOffset, now - 7200.25, 1e-6);
  EXPECT_EQ((std::vector<std::string>{rows[0][3], rows[0][4]}),
            (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ((std::vector<std::string>{rows[1][0], rows[1][1], rows[1][3], rows[1][4]}),
            (std::vector<std::string>{"3331234567", "", "0", "1"}));
  EXPECT_EQ((std::vector<std::string>{rows[2][0], rows[2][3]}),
            (std::vector<std::string>{"", "1"}));
}

TEST(FixtureHome, BulkRowsAppearWhenTheBulkEnds) {
  FixtureHome home;
  // The database is created before the bulk so that the read-only connection below can open an
  // existing file.
  home.create(Store::Messages);
  ReadOnly db(home.dbPath(Store::Messages));
  home.beginBulk();
  home.addChat("+393331234567", {{.text = "primo", .date = 1.7e9}});
  // The call goes to a second store, which shows that bulk mode spans every database and not only
  // the first one written.
  home.addCall({.address = "+39333", .date = 1.7e9});
  EXPECT_EQ(db.one("SELECT COUNT(*) FROM message"), "0");
  // Enough rows for the builder to cut the bulk into several transactions on the way.
  std::vector<ChatMessage> messages(100, {.text = "m", .date = 1.7e9});
  for (int chat = 0; chat < 600; ++chat) home.addChat("+39333" + std::to_string(chat), messages);
  home.endBulk();
  // 600 chats of 100 messages each, plus the first message, make 60001, and 600 chats plus the
  // first make 601.
  EXPECT_EQ(db.one("SELECT COUNT(*) FROM message"), "60001");
  EXPECT_EQ(db.one("SELECT COUNT(*) FROM chat_message_join"), "60001");
  EXPECT_EQ(db.one("SELECT COUNT(*) FROM chat"), "601");
  EXPECT_EQ(ReadOnly(home.dbPath(Store::Calls)).one("SELECT COUNT(*) FROM ZCALLRECORD"), "1");
}

TEST(FixtureHome, MailBulkKeepsTheMailboxCountsAsTheTriggersDo) {
  std::vector<MailMessage> mails;
  for (int i = 0; i < 12; ++i) {
    mails.push_back({.from = "p" + std::to_string(i % 3) + "@example.it",
                     .subject = "Oggetto " + std::to_string(i % 5),
                     .date = 1.7e9 + i,
                     .read = i % 3 == 0,
                     .deleted = i % 4 == 0,
                     .mailboxes = {i % 2 ? "INBOX" : "Archivio", "[Gmail]/Importanti"}});
  }
  // close() runs first, so both homes are compared after their bulks and logs have been finished.
  auto state = [](FixtureHome& home) {
    home.close();
    ReadOnly db(home.dbPath(Store::Mail));
    auto rows = db.rows(
        "SELECT url, total_count, unread_count, deleted_count, unseen_count, "
        "unread_count_adjusted_for_duplicates FROM mailboxes ORDER BY url");
    // The trigger definitions are compared too, so the triggers dropped during the bulk must come
    // back with the same SQL.
    rows.push_back({db.one("SELECT COUNT(*) FROM duplicates_unread_count")});
    for (auto& trigger : db.rows("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' "
                                 "ORDER BY name")) {
      rows.push_back(trigger);
    }
    return rows;
  };
  FixtureHome plain, bulk;
  for (const MailMessage& m : mails) plain.addMail(m);
  for (size_t i = 0; i < mails.size(); ++i) {
    // Half before the bulk, half inside it: only the new rows are counted at its end.
    if (i == mails.size() / 2) bulk.beginBulk();
    bulk.addMail(mails[i]);
  }
  bulk.endBulk();
  auto expected = state(plain);
  EXPECT_EQ(state(bulk), expected);
  // Three mailboxes, one count row, and eleven trigger rows.
  EXPECT_EQ(expected.size(), 3u + 1u + 11u);
  // Sorted by URL: "%5BGmail%5D/Importanti", "Archivio", "INBOX".
  EXPECT_EQ(expected[2][0], "imap://user%40example.com/INBOX");
  // Odd indexes go to INBOX, which makes six of the twelve mails.
  EXPECT_EQ(expected[2][1], "6");
}

TEST(FixtureHome, AFixedFolderIsKeptAndAddedTo) {
  TempHome scratch;
  std::filesystem::path folder = scratch.path() / "demo";
  std::filesystem::path calls =
      folder / "Library/Application Support/CallHistoryDB/CallHistory.storedata";
  for (const char* address : {"+39333", "+39334"}) {
    // Each pass makes a new builder on the same folder; the second one opens the existing database
    // and adds to it.
    FixtureHome home(folder);
    home.addCall({.address = address, .date = 1.7e9});
    EXPECT_EQ(home.dbPath(Store::Calls), calls);
  }
  EXPECT_EQ(ReadOnly(calls).one("SELECT COUNT(*) FROM ZCALLRECORD"), "2");
  EXPECT_TRUE(FixtureHome::touch(calls, 1234.5));
  struct stat info {};
  ASSERT_EQ(stat(calls.c_str(), &info), 0);
  // 1234.5 seconds is split into 1234 whole seconds and 500000000 nanoseconds.
  EXPECT_EQ(info.st_mtim.tv_sec, 1234);
  EXPECT_EQ(info.st_mtim.tv_nsec, 500000000);
  EXPECT_FALSE(FixtureHome::touch(folder / "missing", 1.0));
}

}  // namespace
}  // namespace zirta::testing
