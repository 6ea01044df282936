/*
 * Checks the Chatty source on temporary homes holding one address-book card and a Chatty history
 * built from thread descriptions, all read at the fixed moment kNow. It covers which direct
 * threads wait for an answer, where names come from, and the mention and question rules of group
 * threads. It also covers what happens when a first unread message is gone or the history is
 * absent.
 */
#include "zirta/sources/chatty.h"

#include <gtest/gtest.h>

#include "testing/phone_stores.h"
#include "testing/temp_home.h"

namespace zirta {
namespace {

using testing::ChattyMessage;
using testing::ChattyThread;

constexpr double kNow = 1773144000;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// Incoming, and by default from the number on the card, which the address book names Anna Rossi.
ChattyMessage in(std::string body, double time, std::string sender = "+393331234567",
                 std::string alias = "") {
  return {.direction = 1,
          .body = std::move(body),
          .time = time,
          .sender = std::move(sender),
          .senderAlias = std::move(alias)};
}
// The user's own message: direction -1 and no sender.
ChattyMessage mine(std::string body, double time) {
  return {.direction = -1, .body = std::move(body), .time = time};
}

struct Home {
  testing::TempHome home;
  explicit Home(const std::vector<ChattyThread>& threads) {
    // The card's number has no country code, yet the tests expect it to name the +39 senders.
    home.write(
        ".local/share/contacts/a.vcf",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Rossi;Anna;;;\r\nTEL:333 123 4567\r\nEND:VCARD\r\n");
    testing::addChattyThreads(chattyPath(home.path()), threads);
  }
  // A fresh context on each call, so read counts and problems from one scan never reach the next.
  ScanContext context() const { return ScanContext(home.path(), kNow); }
};

TEST(ChattySource, DirectThreadsWaitFromTheirFirstUnreadMessageAfterTheUsersOwn) {
  // Each case builds a home with one thread; unread is the expected message count of the debt.
  // With firstUnread 1 the oldest message is already read and left out. Once the user wrote after
  // the first unread, only later messages wait. Fifteen days lies outside the window, and a thread
  // with no firstUnread gives nothing.
  const struct {
    const char* name;
    ChattyThread thread;
    const char* text;  // nullptr: no debt
    int64_t unread;
  } cases[] = {
      {"unread after a read one",
       {.name = "+393331234567",
        .messages = {in("vecchio", kNow - 5 * kHour), in("ciao", kNow - 3 * kHour),
                     in("domani ci sei?", kNow - 2 * kHour)},
        .firstUnread = 1},
       "ciao · domani ci sei?",
       2},
      {"the user answered after the first unread",
       {.name = "+393331234567",
        .messages = {in("ciao", kNow - 3 * kHour), mine("eccomi", kNow - 2 * kHour),
                     in("a che ora?", kNow - kHour)},
        .firstUnread = 0},
       "a che ora?",
       1},
      {"the user answered last",
       {.name = "+393331234567",
        .messages = {in("ciao", kNow - 3 * kHour), mine("eccomi", kNow - 2 * kHour)},
        .firstUnread = 0},
       nullptr,
       0},
      {"nothing unread",
       {.name = "+393331234567", .messages = {in("ciao", kNow - 3 * kHour)}},
       nullptr,
       0},
      {"older than two weeks",
       {.name = "+393331234567", .messages = {in("ciao", kNow - 15 * kDay)}, .firstUnread = 0},
       nullptr,
       0},
      {"not a phone thread",
       {.name = "anna@example.org",
        .protocol = 4,
        .messages = {in("ciao", kNow - kHour, "anna@example.org")},
        .firstUnread = 0},
       nullptr,
       0},
      {"a short code",
       {.name = "4242",
        .messages = {in("Il tuo codice è 1234", kNow - kHour, "4242")},
        .firstUnread = 0},
       nullptr,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Home home({c.thread});
    ScanContext context = home.context();
    std::vector<Debt> debts = chattyDebts(context);
    EXPECT_TRUE(context.problems.empty());
    if (c.text == nullptr) {
      EXPECT_TRUE(debts.empty());
      continue;
    }
    ASSERT_EQ(debts.size(), 1u);
    EXPECT_EQ(debts[0].channel, "Messaggi");
    EXPECT_EQ(debts[0].text, c.text);
    EXPECT_EQ(debts[0].unread, c.unread);
    EXPECT_EQ(debts[0].who, "Anna Rossi");
    EXPECT_EQ(debts[0].handle, "+393331234567");
    // Each case that makes a debt adds exactly one to the Messaggi count.
    EXPECT_EQ(context.read.at("Messaggi"), 1);
  }
}

TEST(ChattySource, NamesComeFromTheAddressBookThenFromChatty) {
  // No contact matches the last two threads: Bea comes from the message's alias, and the third
  // keeps its number.
  Home home({{.name = "+393331234567", .messages = {in("ciao?", kNow - kHour)}, .firstUnread = 0},
             {.name = "+393470000000",
              .messages = {in("ci sei?", kNow - kHour, "+393470000000", "Bea")},
              .firstUnread = 0},
             {.name = "+393480000000",
              .messages = {in("ci sei?", kNow - kHour, "+393480000000")},
              .firstUnread = 0}});
  ScanContext context = home.context();
  std::vector<Debt> debts = chattyDebts(context);
  ASSERT_EQ(debts.size(), 3u);
  EXPECT_EQ(debts[0].who, "Anna Rossi");
  EXPECT_EQ(debts[1].who, "Bea");
  EXPECT_EQ(debts[2].who, "+393480000000");
  // ciao? counts as asking something.
  EXPECT_TRUE(debts[0].asks);
}

TEST(ChattySource, GroupThreadsFollowTheGroupRules) {
  const double t = kNow - 3 * kHour;
  // Calcetto's debt rests on the mention of the key; Famiglia's rests on a question right after
  // the user's own message. Chatter has neither, and read has no first unread message.
  Home home({
      {.name = "mention",
       .alias = "Calcetto",
       .type = 1,
       .messages = {in("chi viene?", t), in("Mario porti il pallone", t + 60, "+393331234567")},
       .firstUnread = 0},
      {.name = "answer",
       .alias = "Famiglia",
       .type = 1,
       .messages = {mine("arrivo alle 8", t),
                    in("prendi il pane?", t + 60, "+393470000000", "Bea")},
       .firstUnread = 1},
      {.name = "chatter",
       .type = 1,
       .messages = {in("bella giornata", t), in("davvero", t + 60)},
       .firstUnread = 0},
      {.name = "read", .type = 1, .messages = {in("Mario?", t)}},
  });
  ScanContext context = home.context();
  // The key is passed in directly instead of the user's own.
  std::vector<Debt> debts = chattyGroupDebts(context, "mari");
  ASSERT_EQ(debts.size(), 2u);
  EXPECT_EQ(debts[0].channel, "Gruppo");
  EXPECT_EQ(debts[0].who, "Calcetto · Anna Rossi");
  EXPECT_EQ(debts[0].text, "Mario porti il pallone");
  // Both incoming messages of Calcetto count as unread, though only the mention is shown.
  EXPECT_EQ(debts[0].unread, 2);
  EXPECT_EQ(debts[1].who, "Famiglia · Bea");
  EXPECT_EQ(debts[1].text, "prendi il pane?");
  EXPECT_DOUBLE_EQ(debts[1].date, t + 60);
  // Three unread group threads are counted though only two give debts.
  EXPECT_EQ(context.read.at("Gruppi"), 3);
  EXPECT_TRUE(context.problems.empty());
}

TEST(ChattySource, AFirstUnreadMessageThatIsGoneGetsItsLine) {
  // lastReadId 999 points at a message the thread does not have, so the problem line names the
  // thread by its alias.
  Home home({{.name = "+393331234567",
              .alias = "Anna",
              .messages = {in("ciao?", kNow - kHour)},
              .lastReadId = 999}});
  ScanContext context = home.context();
  EXPECT_TRUE(chattyDebts(context).empty());
  EXPECT_EQ(context.problems,
            std::vector<std::string>{"chatty-history.db: la conversazione Anna segna come primo "
                                     "non letto un messaggio che non c'è"});

  // A home with no Chatty history: both readers return nothing, report nothing and leave the
  // counts untouched.
  testing::TempHome empty;
  ScanContext none(empty.path(), kNow);
  EXPECT_TRUE(chattyDebts(none).empty());
  EXPECT_TRUE(chattyGroupDebts(none, "mari").empty());
  EXPECT_TRUE(none.problems.empty());
  EXPECT_TRUE(none.read.empty());
}

}  // namespace
}  // namespace zirta
