/*
 * Checks the WhatsApp debt source against a fixture home whose chat store FixtureHome builds, with
 * message times counted back from the fixed clock kNow. Most tests add chats, run whatsappDebts
 * through debtsOf and check which chats become debts and their text, date, name, unread count and
 * ask flag. The last test opens the store directly and calls waMessages to check how single
 * messages are rendered and how the row limit counts.
 */
#include "zirta/sources/whatsapp.h"

#include <gtest/gtest.h>

#include "testing/fixture_home.h"
#include "zirta/sources/paths.h"

namespace zirta {
namespace {

using testing::FixtureHome;
using testing::Store;
using testing::WhatsAppChat;
using testing::WhatsAppMessage;

// The scan clock for every test, so an age given in hours maps to an exact timestamp; kHour and
// kDay are in seconds.
constexpr double kNow = 1780000000;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// An incoming message dated hoursAgo before kNow; for example, in("x", 3) is dated kNow - 10800.
WhatsAppMessage in(std::string text, double hoursAgo) {
  return {.text = std::move(text), .date = kNow - hoursAgo * kHour};
}
// Like in, but flagged as sent by the user, which ends any wait that came before it.
WhatsAppMessage mine(std::string text, double hoursAgo) {
  return {.text = std::move(text), .date = kNow - hoursAgo * kHour, .fromMe = true};
}

// Scans with a context rooted at the fixture home and clocked at kNow. When out is given, the
// context is moved into it after the scan, so a test can read the per-channel read counts and the
// problems.
std::vector<Debt> debtsOf(FixtureHome& home, ScanContext* out = nullptr) {
  ScanContext context(home.path(), kNow);
  std::vector<Debt> debts = whatsappDebts(context);
  if (out != nullptr) *out = std::move(context);
  return debts;
}

// Anna's incoming messages at 3h and 2h come after her own message at 5h, so they are joined with
// " · ". The debt is dated by the earlier one, asks because of the "?", and its handle is "+" plus
// the digits before "@".
TEST(WhatsAppSource, MakesOneDebtPerPersonalChatWithUnreadMessages) {
  FixtureHome home;
  home.addWhatsAppChat({.jid = "393331234567@s.whatsapp.net", .name = "Anna", .unread = 2},
                       {mine("ci vediamo?", 5), in("Sì, alle 8", 3), in("Porti il vino?", 2)});
  // Left out by the query: read, archived, a group, a broadcast list.
  home.addWhatsAppChat({.jid = "393330000001@s.whatsapp.net", .name = "Letto"}, {in("x", 1)});
  home.addWhatsAppChat(
      {.jid = "393330000002@s.whatsapp.net", .name = "Archivio", .unread = 1, .archived = true},
      {in("x", 1)});
  home.addWhatsAppChat({.jid = "1203630@g.us", .name = "Gruppo", .unread = 1, .sessionType = 1},
                       {in("x", 1)});
  home.addWhatsAppChat({.jid = "1203631@broadcast", .name = "Lista", .unread = 1}, {in("x", 1)});

  // Default-built only to receive the scanned context from debtsOf.
  ScanContext context;
  std::vector<Debt> debts = debtsOf(home, &context);
  ASSERT_EQ(debts.size(), 1u);
  const Debt& d = debts[0];
  EXPECT_EQ(d.channel, "WhatsApp");
  EXPECT_EQ(d.who, "Anna");
  EXPECT_EQ(d.text, "Sì, alle 8 · Porti il vino?");
  EXPECT_DOUBLE_EQ(d.date, kNow - 3 * kHour);
  EXPECT_TRUE(d.asks);
  EXPECT_EQ(d.unread, 2);
  EXPECT_EQ(d.handle, "+393331234567");
  EXPECT_EQ(d.link, "");
  // Only the one chat that passed the query counts as read.
  EXPECT_EQ(context.read.at("WhatsApp"), 1);
  EXPECT_TRUE(context.problems.empty());
}

// With a negative unread count only the newest message is looked at. "Mio" ends with the user's
// own reply, so it yields nothing. "Suo" yields only "seconda", with an unread count of 1 and no
// ask.
TEST(WhatsAppSource, NegativeUnreadCountReadsOnlyTheLastMessage) {
  FixtureHome home;
  home.addWhatsAppChat({.jid = "393330000001@s.whatsapp.net", .name = "Mio", .unread = -1},
                       {in("domanda?", 3), mine("risposta", 2)});
  home.addWhatsAppChat({.jid = "393330000002@s.whatsapp.net", .name = "Suo", .unread = -1},
                       {in("prima", 3), in("seconda", 2)});
  std::vector<Debt> debts = debtsOf(home);
  ASSERT_EQ(debts.size(), 1u);
  EXPECT_EQ(debts[0].who, "Suo");
  EXPECT_EQ(debts[0].text, "seconda");
  EXPECT_EQ(debts[0].unread, 1);
  EXPECT_FALSE(debts[0].asks);
}

// Message i is dated 40 - i hours ago, so m1 is at 39h and m35 at 5h. Only the newest twenty, m16
// to m35, are read, so the debt is dated by m16 at 24h. The text keeps the last five, and the
// asking m1 to m15 are never seen, so asks stays false while unread still reports 35.
TEST(WhatsAppSource, ReadsOnlyTheLastTwentyOfManyUnreadMessages) {
  FixtureHome home;
  std::vector<WhatsAppMessage> messages;
  for (int i = 1; i <= 35; ++i) {
    // Only the oldest messages, outside the twenty read, ask anything.
    messages.push_back(in("m" + std::to_string(i) + (i <= 15 ? "?" : ""), 40 - i));
  }
  home.addWhatsAppChat({.jid = "393330000001@s.whatsapp.net", .name = "Tanti", .unread = 35},
                       messages);
  std::vector<Debt> debts = debtsOf(home);
  ASSERT_EQ(debts.size(), 1u);
  EXPECT_EQ(debts[0].unread, 35);
  EXPECT_DOUBLE_EQ(debts[0].date, kNow - (40 - 16) * kHour);
  EXPECT_EQ(debts[0].text, "m31 · m32 · m33 · m34 · m35");
  EXPECT_FALSE(debts[0].asks);
}

// The unread count of 4 takes the four newest messages by date, so "vecchio" at 30h is left out
// even though it was added last. The incoming messages on both sides of the user's "mio" all wait,
// and the debt is dated by "fammi sapere" at 4h.
TEST(WhatsAppSource, IncomingMessagesAroundTheUsersOwnAllWait) {
  FixtureHome home;
  home.addWhatsAppChat(
      {.jid = "393330000001@s.whatsapp.net", .name = "Misto", .unread = 4},
      {in("fammi sapere", 4), in("uno", 3), mine("mio", 2), in("due", 1), in("vecchio", 30)});
  std::vector<Debt> debts = debtsOf(home);
  ASSERT_EQ(debts.size(), 1u);
  EXPECT_EQ(debts[0].text, "fammi sapere · uno · due");
  EXPECT_DOUBLE_EQ(debts[0].date, kNow - 4 * kHour);
  EXPECT_TRUE(debts[0].asks);  // an ask phrase without a question mark
}

// Age runs from the oldest waiting message, not the newest at 1h. A first message 15 days old
// drops the chat, while one 13.9 days old keeps it.
TEST(WhatsAppSource, AgeIsThatOfTheFirstWaitingMessage) {
  const struct {
    double firstDaysAgo;
    bool debt;
  } cases[] = {{15, false}, {13.9, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstDaysAgo);
    FixtureHome home;
    home.addWhatsAppChat({.jid = "393330000001@s.whatsapp.net", .name = "A", .unread = 2},
                         {in("vecchio", c.firstDaysAgo * 24), in("nuovo", 1)});
    EXPECT_EQ(debtsOf(home).size(), c.debt ? 1u : 0u);
  }
}

// The vCard's TEL, once spaces are removed, matches the first chat's number, so "Anna Rossi"
// replaces the name "Annina". Bruno's name loses its Unicode isolate marks. An empty or missing
// chat name falls back to "+" and the number.
TEST(WhatsAppSource, NamesComeFromContactsThenWhatsAppThenTheNumber) {
  FixtureHome home;
  home.write(".local/share/contacts/book.vcf",
             "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Rossi;Anna;;;\r\nTEL:+39 333 123 4567\r\n"
             "END:VCARD\r\n");
  home.addWhatsAppChat({.jid = "393331234567@s.whatsapp.net", .name = "Annina", .unread = 1},
                       {in("a", 1)});
  home.addWhatsAppChat(
      {.jid = "393330000002@s.whatsapp.net", .name = "\u2068Bruno\u2069", .unread = 1},
      {in("b", 1)});
  home.addWhatsAppChat({.jid = "393330000003@s.whatsapp.net", .name = "", .unread = 1},
                       {in("c", 1)});
  home.addWhatsAppChat({.jid = "393330000004@s.whatsapp.net", .unread = 1}, {in("d", 1)});
  std::vector<std::string> who;
  for (const Debt& d : debtsOf(home)) who.push_back(d.who);
  EXPECT_EQ(who,
            (std::vector<std::string>{"Anna Rossi", "Bruno", "+393330000003", "+393330000004"}));
}

// Kinds 0, 7 and 42 have no placeholder of their own and read as "(allegato)". Kind 15 renders as
// the emoji shown.
TEST(WaMessages, AttachmentsShowTheirPlaceholderAndGroupEventsAreLeftOut) {
  const struct {
    int kind;
    const char* text;
  } cases[] = {{1, "(foto)"},      {2, "(video)"},     {3, "(vocale)"}, {4, "(contatto)"},
               {5, "(posizione)"}, {8, "(documento)"}, {15, "👍"},       {0, "(allegato)"},
               {7, "(allegato)"},  {42, "(allegato)"}};
  FixtureHome home;
  std::vector<WhatsAppMessage> messages;
  double hours = 100;
  // The pre-decrement dates the first case at 99h and the tenth at 90h, so the cases come back
  // oldest first in table order.
  for (const auto& c : cases) messages.push_back({.date = kNow - --hours * kHour, .kind = c.kind});
  // A photo with empty text still shows its placeholder.
  messages.push_back({.text = "", .date = kNow - 2 * kHour, .kind = 1});
  // A group event is dropped from the result.
  messages.push_back({.text = "entrato", .date = kNow - 1.5 * kHour, .groupEvent = 2});
  // The caption wins over the placeholder, and the sender comes from member, with its embedding
  // marks and trailing space removed, rather than from pushName.
  messages.push_back({.text = "foto con didascalia",
                      .date = kNow - kHour,
                      .kind = 1,
                      .member = "\u202aZio\u202c ",
                      .pushName = "zio"});
  // A group chat, marked both by the "@g.us" jid and by sessionType 1.
  int64_t chat = home.addWhatsAppChat({.jid = "1@g.us", .unread = 1, .sessionType = 1}, messages);

  ScanContext context(home.path(), kNow);
  std::optional<Database> db = Database::open(waPath(home.path()), context.problems);
  ASSERT_TRUE(db);
  std::vector<WAMessage> read = waMessages(*db, chat, 100, context);
  // Ten cases plus the empty-text photo and the captioned photo; the group event is missing.
  ASSERT_EQ(read.size(), std::size(cases) + 2);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].kind);
    EXPECT_EQ(read[i].text, cases[i].text);
  }
  EXPECT_EQ(read[std::size(cases)].text, "(foto)");
  EXPECT_EQ(read.back().text, "foto con didascalia");
  EXPECT_EQ(read.back().sender, "Zio");
  EXPECT_DOUBLE_EQ(read.back().date, kNow - kHour);

  // A limit of 2 gives the photos at 2h and 1h. The event at 1.5h between them is skipped before
  // the limit is applied.
  std::vector<WAMessage> last = waMessages(*db, chat, 2, context);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0].text, "(foto)");  // the group event does not count against the limit
  EXPECT_TRUE(context.problems.empty());
}

}  // namespace
}  // namespace zirta
