#include "zirta/sources/messages.h"

#include <gtest/gtest.h>

#include "testing/fixture_home.h"
#include "zirta/sources/database.h"
#include "zirta/sources/paths.h"

namespace zirta {
namespace {

using testing::ChatMessage;
using testing::FixtureHome;

constexpr double kNow = 1780000000;
constexpr double kHour = 3600;

ChatMessage unread(std::string text, double hoursAgo) {
  return {.text = std::move(text), .date = kNow - hoursAgo * kHour};
}

std::vector<Debt> debtsOf(const FixtureHome& home, ScanContext& context) {
  context = ScanContext(home.path(), kNow);
  return messagesDebts(context);
}

TEST(MessagesSource, JoinsTheLastFiveUnreadTextsDatedByTheFirst) {
  FixtureHome home;
  home.write(".local/share/contacts/a.vcf",
             "BEGIN:VCARD\nVERSION:3.0\nN:Rossi;Anna;;;\nTEL:333 123 4567\nEND:VCARD\n");
  home.addChat("+393331234567", {unread("uno", 9), unread("due", 8), unread("tre", 7)});
  std::vector<ChatMessage> seven;
  for (int i = 1; i <= 7; ++i) seven.push_back(unread("m" + std::to_string(i), 10 - i));
  home.addChat("+393339999999", seven);
  ScanContext context;
  auto debts = debtsOf(home, context);
  ASSERT_EQ(debts.size(), 2u);
  EXPECT_EQ(debts[0].who, "Anna Rossi");
  EXPECT_EQ(debts[0].text, "uno · due · tre");
  EXPECT_EQ(debts[0].unread, 3);
  EXPECT_EQ(debts[0].date, kNow - 9 * kHour);
  EXPECT_EQ(debts[0].handle, "+393331234567");
  EXPECT_EQ(debts[0].channel, "Messaggi");
  EXPECT_FALSE(debts[0].asks);
  EXPECT_EQ(debts[1].who, "+393339999999");
  EXPECT_EQ(debts[1].text, "m3 · m4 · m5 · m6 · m7");
  EXPECT_EQ(debts[1].unread, 7);
  EXPECT_EQ(debts[1].date, kNow - 9 * kHour);
  EXPECT_EQ(context.read["Messaggi"], 2);
}

TEST(MessagesSource, SkipsWhatIsNotAnUnreadIncomingMessageOfAPersonFromTheLastFortnight) {
  FixtureHome home;
  home.addChat("40916", {unread("Il tuo codice è 1234", 1)});       // short code
  home.addChat("Amazon", {unread("Ordine spedito", 1)});            // alphanumeric sender
  home.addChat("+393330000001", {unread("vecchio", 14 * 24 + 1)});  // older than 14 days
  home.addChat("+393330000002", {{.text = "letto", .date = kNow - kHour, .read = true}});
  home.addChat("+393330000003", {{.text = "mio", .date = kNow - kHour, .fromMe = true}});
  home.addChat("+393330000004", {{.text = "👍", .date = kNow - kHour, .associatedType = 2000}});
  home.addChat("+393330000005", {unread("nel gruppo", 1)}, 43);
  home.addChat("anna@example.com", {unread("Ci sei?", 1)});  // an address is a person
  ScanContext context;
  auto debts = debtsOf(home, context);
  ASSERT_EQ(debts.size(), 1u);
  EXPECT_EQ(debts[0].handle, "anna@example.com");
  EXPECT_TRUE(debts[0].asks);
  EXPECT_EQ(context.read["Messaggi"], 1);
}

TEST(MessagesSource, ReadsTheTextOfAnArchivedBodyWhenTheColumnIsEmpty) {
  FixtureHome home;
  home.addChat("+393331234567",
               {{.date = kNow - kHour, .body = FixtureHome::keyedArchiveBody("Passi da me?")},
                {.date = kNow - kHour + 1, .body = std::string("non un archivio")}});
  ScanContext context;
  auto debts = debtsOf(home, context);
  ASSERT_EQ(debts.size(), 1u);
  EXPECT_EQ(debts[0].text, "Passi da me? · ");  // an undecodable body still counts as unread
  EXPECT_EQ(debts[0].unread, 2);
  EXPECT_TRUE(debts[0].asks);
}

TEST(MessagesSource, UnreadableDatabasesBecomeProblemLines) {
  ScanContext context;
  {
    FixtureHome home;  // no chat.db at all
    EXPECT_TRUE(debtsOf(home, context).empty());
    ASSERT_EQ(context.problems.size(), 1u);
    EXPECT_TRUE(context.problems[0].starts_with("chat.db: ")) << context.problems[0];
    EXPECT_EQ(context.problems[0].find("permesso di leggerlo"), std::string::npos);
    EXPECT_FALSE(context.read.contains("Messaggi"));
  }
  {
    FixtureHome home;
    home.write("Library/Messages/chat.db", std::string(4096, '\x5a'));
    EXPECT_TRUE(debtsOf(home, context).empty());
    ASSERT_EQ(context.problems.size(), 1u);
    EXPECT_EQ(context.problems[0], "chat.db: non è un database");
  }
  {
    FixtureHome home;
    home.addChat("+393331234567", {unread("ciao", 1)});
    home.exec(testing::Store::Messages, "DROP TABLE chat_message_join");
    EXPECT_TRUE(debtsOf(home, context).empty());
    ASSERT_EQ(context.problems.size(), 1u);
    EXPECT_EQ(context.problems[0], "SQL: no such table: chat_message_join");
    EXPECT_EQ(context.read["Messaggi"], 0);
  }
}

TEST(Database, ProblemLinesNameTheFileAndHintAtFullDiskAccess) {
  EXPECT_EQ(databaseProblem("/h/Library/Messages/chat.db", "authorization denied"),
            "chat.db: authorization denied → Orlea Zirta non ha il permesso di leggerlo");
  EXPECT_EQ(databaseProblem("/h/x/CallHistory.storedata", "unable to open database file"),
            "CallHistory.storedata: unable to open database file");
}

TEST(Database, OpensPathsWithCharactersSpecialToURIs) {
  FixtureHome home;
  home.addChat("+393331234567", {unread("ciao", 1)});
  home.close();
  std::filesystem::path odd = home.path() / "a#b?c%d";
  std::filesystem::create_directories(odd);
  std::filesystem::copy_file(messagesPath(home.path()), odd / "chat.db");
  std::vector<std::string> problems;
  auto db = Database::open(odd / "chat.db", problems);
  ASSERT_TRUE(db) << (problems.empty() ? "" : problems[0]);
  int rows = 0;
  EXPECT_TRUE(db->query("SELECT text FROM message", problems, [&](sqlite3_stmt* s) {
    EXPECT_EQ(str(s, 0), "ciao");
    ++rows;
  }));
  EXPECT_EQ(rows, 1);
  EXPECT_TRUE(db->query("SELECT 1 WHERE 0", problems, [&](sqlite3_stmt*) { ADD_FAILURE(); }));
  EXPECT_FALSE(db->query("SELEC nonsense", problems, [](sqlite3_stmt*) {}));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].starts_with("SQL: "));
  db->query("SELECT NULL, '', x'', x'00'", problems, [](sqlite3_stmt* s) {
    EXPECT_FALSE(str(s, 0));
    EXPECT_EQ(str(s, 1), "");
    EXPECT_FALSE(blob(s, 0));
    EXPECT_FALSE(blob(s, 2));
    EXPECT_EQ(blob(s, 3), std::string(1, '\0'));
  });
}

}  // namespace
}  // namespace zirta
