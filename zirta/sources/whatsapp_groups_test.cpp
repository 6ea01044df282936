/*
 * Tests the WhatsApp groups source against a fixture home whose database is built from the in,
 * mine and group helpers, with time fixed at kNow. debtsOf runs the path-based entry point with a
 * chosen name key. It can hand back the scan context so tests can check read counts and problems.
 */
#include "zirta/sources/whatsapp_groups.h"

#include <gtest/gtest.h>

#include "testing/fixture_home.h"

namespace zirta {
namespace {

using testing::FixtureHome;
using testing::WhatsAppChat;
using testing::WhatsAppMessage;

constexpr double kNow = 1780000000;
constexpr double kHour = 3600;

WhatsAppMessage in(std::string text, double hoursAgo, std::string member = "") {
  return {.text = std::move(text), .date = kNow - hoursAgo * kHour, .member = std::move(member)};
}
WhatsAppMessage mine(std::string text, double hoursAgo) {
  return {.text = std::move(text), .date = kNow - hoursAgo * kHour, .fromMe = true};
}

WhatsAppChat group(std::optional<std::string> name, int64_t unread) {
  // The counter gives each group made in the process a distinct identifier, so several groups can
  // share one fixture.
  static int next = 0;
  return {.jid = "1203630" + std::to_string(++next) + "@g.us",
          .name = std::move(name),
          .unread = unread,
          .sessionType = 1};
}

std::vector<Debt> debtsOf(FixtureHome& home, std::string_view key = "mari",
                          ScanContext* out = nullptr) {
  ScanContext context(home.path(), kNow);
  std::vector<Debt> debts = whatsappGroupDebts(context, key);
  if (out != nullptr) *out = std::move(context);
  return debts;
}

TEST(WhatsAppGroups, NameKeyIsTheFirstFourCharactersOfTheFirstName) {
  const struct {
    const char* fullName;
    const char* key;
  } cases[] = {{"Mario Rossi", "mari"},  {"  Al   Bano", "al"}, {"", ""},        {"   ", ""},
               {"ÉLODIE Blanc", "élod"}, {"Zoë", "zoë"},        {"Ánxo", "ánxo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fullName);
    EXPECT_EQ(nameKey(c.fullName), c.key);
  }
}

TEST(WhatsAppGroups, AMentionOfTheUsersNameMakesADebt) {
  FixtureHome home;
  home.addWhatsAppChat(group("Calcetto", 2), {in("Chiedo a Marta", 3, "Anna")});
  // The directional isolate marks around the name are expected to be stripped by clean, as the who
  // check shows.
  home.addWhatsAppChat(group("\u2066Famiglia\u2069", 3),
                       {in("ciao", 4, "Zia"), in("MARIOLINO vieni?", 3, "Zia"), in("x", 2)});
  home.addWhatsAppChat(group(std::nullopt, 1), {in("Mario!", 1)});

  ScanContext context;
  std::vector<Debt> debts = debtsOf(home, "mari", &context);
  ASSERT_EQ(debts.size(), 2u);
  EXPECT_EQ(debts[0].channel, "Gruppo");
  EXPECT_EQ(debts[0].who, "Famiglia · Zia");
  EXPECT_EQ(debts[0].text, "MARIOLINO vieni?");
  EXPECT_DOUBLE_EQ(debts[0].date, kNow - 3 * kHour);
  EXPECT_TRUE(debts[0].asks);
  EXPECT_EQ(debts[0].unread, 3);
  EXPECT_EQ(debts[0].handle, "");
  EXPECT_EQ(debts[1].who, "Gruppo");  // no name, no sender
  EXPECT_EQ(debts[1].unread, 1);
  // All three groups are counted as read, including Calcetto, which makes no debt.
  EXPECT_EQ(context.read.at("Gruppi"), 3);
  EXPECT_TRUE(context.problems.empty());

  // With an empty key no mention matches, and no group has the user's own message before a
  // question, so nothing is left.
  EXPECT_TRUE(debtsOf(home, "").empty());  // without a name only answers count
}

TEST(WhatsAppGroups, LooksForTheNameOnlyInTheLastFiftyOfManyUnread) {
  const struct {
    int mentionAt;  // 1 is the oldest of 120 unread messages
    bool debt;
  } cases[] = {{70, false}, {71, true}, {120, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mentionAt);
    FixtureHome home;
    std::vector<WhatsAppMessage> messages;
    for (int i = 1; i <= 120; ++i) {
      messages.push_back(in(i == c.mentionAt ? "e Mario?" : "chiacchiere", 200 - i, "Anna"));
    }
    home.addWhatsAppChat(group("Tanti", 120), messages);
    std::vector<Debt> debts = debtsOf(home);
    ASSERT_EQ(debts.size(), c.debt ? 1u : 0u);
    if (c.debt) {
      EXPECT_EQ(debts[0].unread, 120);
    }
  }
}

// In "negativo" a window of one fetches two messages, so "io" is the earlier message and "Puoi
// venire" the answer. In "la menzione vince" the mention is preferred over the answer.
TEST(WhatsAppGroups, AQuestionRightAfterTheUsersOwnMessageMakesADebt) {
  const struct {
    const char* name;
    int64_t unread;
    std::vector<WhatsAppMessage> messages;
    const char* text;  // nullptr: no debt
  } cases[] = {
      {"domanda", 1, {mine("io dico sì", 3), in("Tu che dici?", 2, "Anna")}, "Tu che dici?"},
      {"chiusura", 1, {mine("io dico sì", 3), in("ok", 2, "Anna")}, nullptr},
      {"non mia", 1, {in("io dico sì", 3), in("Tu che dici?", 2)}, nullptr},
      {"niente prima", 1, {in("Tu che dici?", 2)}, nullptr},
      // Only the first incoming message of the window is taken as the answer.
      {"seconda", 2, {mine("io", 3), in("bene", 2), in("e tu?", 1)}, nullptr},
      {"negativo", -1, {in("vecchio", 5), mine("io", 3), in("Puoi venire", 2)}, "Puoi venire"},
      {"la menzione vince",
       2,
       {mine("io", 3), in("Tu che dici?", 2), in("Mario guarda", 1)},
       "Mario guarda"},
      {"solo miei", -1, {in("Mario?", 3), mine("io", 2)}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureHome home;
    home.addWhatsAppChat(group("G", c.unread), c.messages);
    std::vector<Debt> debts = debtsOf(home);
    ASSERT_EQ(debts.size(), c.text ? 1u : 0u);
    if (c.text) {
      EXPECT_EQ(debts[0].text, c.text);
      EXPECT_EQ(debts[0].unread, c.unread > 1 ? c.unread : 1);
    }
  }
}

TEST(WhatsAppGroups, SkipsGroupsWhoseNewestIncomingMessageIsOld) {
  FixtureHome home;
  // Vecchio's newest incoming message is 15 days old, so it is skipped despite its mentions.
  // Recente's newest is 13 days old, so its 16-day-old mention still makes the debt.
  home.addWhatsAppChat(group("Vecchio", 2), {in("Mario?", 16 * 24), in("Mario!", 15 * 24)});
  home.addWhatsAppChat(group("Recente", 2), {in("Mario?", 16 * 24), in("altro", 13 * 24)});
  // A removed group is expected to be left out by the groups query, so its fresh mention makes no
  // debt.
  home.addWhatsAppChat(
      {.jid = "9@g.us", .name = "Rimosso", .unread = 1, .sessionType = 1, .removed = true},
      {in("Mario", 1)});
  std::vector<Debt> debts = debtsOf(home);
  ASSERT_EQ(debts.size(), 1u);
  EXPECT_EQ(debts[0].who, "Recente");
  EXPECT_EQ(debts[0].text, "Mario?");
}

}  // namespace
}  // namespace zirta
