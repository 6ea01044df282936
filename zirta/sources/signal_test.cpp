#include "zirta/sources/signal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/signal_store.h"
#include "testing/temp_home.h"

namespace zirta {
namespace {

using testing::SignalConversation;
using testing::SignalMessage;

constexpr double kNow = 1'800'000'000;

int64_t hoursAgo(double hours) { return static_cast<int64_t>((kNow - hours * 3600) * 1000); }

SignalMessage in(const std::string& conversation, const std::string& body, double hours,
                 int readStatus = 1) {
  SignalMessage m;
  m.conversationId = conversation;
  m.body = body;
  m.sentAt = hoursAgo(hours) - 5000;
  m.receivedAtMs = hoursAgo(hours);
  m.readStatus = readStatus;
  return m;
}

SignalMessage out(const std::string& conversation, const std::string& body, double hours) {
  SignalMessage m = in(conversation, body, hours, 0);
  m.type = "outgoing";
  return m;
}

struct Found {
  std::vector<Debt> chats;
  std::vector<Debt> groups;
  ScanContext context;
};

Found scanOf(const testing::TempHome& home) {
  Found found{.context = ScanContext(home.path(), kNow)};
  found.chats = signalDebts(found.context);
  found.groups = signalGroupDebts(found.context);
  return found;
}

std::string shown(const Debt& d) {
  return d.channel + "|" + d.who + "|" + d.text + "|" + (d.asks ? "?" : "-") + "|" +
         std::to_string(d.unread) + "|" + d.handle;
}

TEST(SignalSource, FindsTheChatsAndGroupsThatWaitForTheUser) {
  testing::TempHome home;
  home.write(".local/share/contacts/book.vcf",
             "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Rossi;Anna;;;\r\nTEL:+39 333 111 1111\r\n"
             "END:VCARD\r\n");
  std::vector<SignalConversation> conversations = {
      {.id = "anna", .json = R"({"name": "Annina"})", .e164 = "+393331111111"},
      {.id = "bruno", .profileFullName = "Bruno B", .e164 = "+393332222222"},
      {.id = "carla", .profileFullName = "Carla", .e164 = "+393333333333"},
      {.id = "dario",
       .json = R"({"systemGivenName": "Dario", "systemFamilyName": "Neri"})",
       .e164 = "+393334444444"},
      {.id = "elena",
       .json = R"({"nicknameGivenName": "Ele"})",
       .profileFullName = "Elena Verdi",
       .serviceId = "aci-elena"},
      {.id = "fabio", .profileFullName = "Fabio", .e164 = "+393335555555"},
      {.id = "gino", .profileFullName = "Gino", .e164 = "+393336666666"},
      {.id = "calcetto", .type = "group", .json = R"({"name": "Calcetto"})"},
      {.id = "famiglia", .type = "group", .json = R"({"name": "Famiglia"})"},
      {.id = "lavoro", .type = "group", .json = R"({"name": "Lavoro"})"},
  };
  SignalMessage story = in("anna", "la mia storia?", 2);
  story.type = "story";
  SignalMessage photo = in("dario", "", 3);
  photo.body.reset();
  photo.hasAttachments = 1;
  photo.json = R"({"attachments": [{"contentType": "image/jpeg"}]})";
  SignalMessage expired = in("fabio", "Mi richiami?", 2);
  expired.expireTimer = 60;
  expired.expirationStartTimestamp = hoursAgo(1.5);
  SignalMessage mention = in("calcetto", "@Tu giochi giovedì", 4);
  mention.mentionsMe = 1;
  mention.sourceServiceId = "aci-elena";
  SignalMessage question = in("famiglia", "Chi porta il vino?", 1);
  question.sourceServiceId = "aci-elena";
  std::vector<SignalMessage> messages = {
      out("anna", "Ciao", 30),
      in("anna", "Ci vediamo domani?", 5),
      story,
      in("bruno", "Vieni stasera?", 6),
      out("bruno", "Sì", 5),
      in("carla", "Hai finito?", 4, 0),
      out("dario", "Ecco le foto", 4),
      photo,
      in("dario", "Grazie", 2),
      expired,
      in("gino", "Come stai?", 20 * 24),
      in("calcetto", "Chi c'è?", 5, 0),
      mention,
      out("famiglia", "Arrivo alle otto", 2),
      question,
      in("lavoro", "Riunione spostata", 3),
  };
  ASSERT_TRUE(testing::writeSignalHome(home.path(), conversations, messages));

  Found found = scanOf(home);
  EXPECT_EQ(found.context.problems, std::vector<std::string>{});
  std::vector<std::string> chats;
  for (const Debt& d : found.chats) chats.push_back(shown(d));
  EXPECT_EQ(chats, (std::vector<std::string>{
                       "Signal|Dario Neri|(foto) · Grazie|-|2|+393334444444",
                       "Signal|Anna Rossi|Ci vediamo domani?|?|1|+393331111111",
                   }));
  std::vector<std::string> groups;
  for (const Debt& d : found.groups) groups.push_back(shown(d));
  EXPECT_EQ(groups, (std::vector<std::string>{
                        "Gruppo|Famiglia · Ele|Chi porta il vino?|?|1|",
                        "Gruppo|Calcetto · Ele|@Tu giochi giovedì|?|1|",
                    }));
  EXPECT_EQ(found.chats.back().date, static_cast<double>(hoursAgo(5)) / 1000);
  // Conversations with unread messages: Anna, Bruno, Dario, Fabio, Gino; three groups.
  EXPECT_EQ(found.context.read[kChannelSignal], 5);
  EXPECT_EQ(found.context.read[kReadGroups], 3);
}

TEST(SignalSource, ReadsEachVersionRangeWithItsColumnsAndRefusesTheUnknown) {
  struct Case {
    int64_t version;
    int since;  // 0: refused
  } cases[] = {{55, 0},      {56, 56},     {87, 83},     {88, 88},  {1269, 88},
               {1270, 1270}, {1490, 1270}, {1990, 1270}, {1991, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const SignalSchema* schema = signalSchema(c.version);
    EXPECT_EQ(schema != nullptr ? schema->since : 0, c.since);
  }
  EXPECT_STREQ(signalSchema(87)->sender, "sourceUuid");
  EXPECT_STREQ(signalSchema(88)->sender, "sourceServiceId");
}

TEST(SignalSource, SaysWhyTheStoreCannotBeReadAndWritesNothing) {
  const std::vector<SignalConversation> one = {{.id = "a", .e164 = "+393330000001"}};
  const std::vector<SignalMessage> waiting = {in("a", "Ci sei?", 1)};
  struct Case {
    const char* name;
    std::function<void(const testing::TempHome&)> make;
    std::string problem;
  } cases[] = {
      {"a wrong key",
       [&](const testing::TempHome& h) {
         ASSERT_TRUE(
             testing::writeSignalHome(h.path(), one, waiting, testing::kSignalTestKey, 1490,
                                      std::string(R"({"key": ")") + std::string(64, 'a') + "\"}"));
       },
       "db.sqlite: chiave di Signal non valida"},
      {"a plain SQLite file",
       [&](const testing::TempHome& h) {
         ASSERT_TRUE(testing::writeSignalHome(h.path(), one, waiting, testing::kSignalTestKey));
         std::filesystem::path db = h.path() / ".config/Signal/sql/db.sqlite";
         std::filesystem::remove(db);
         ASSERT_TRUE(testing::runSQLCipher(db, "", "CREATE TABLE t(a);"));
       },
       "db.sqlite: non è cifrato, non è il database di Signal"},
      {"a FIFO",
       [&](const testing::TempHome& h) {
         h.write(".config/Signal/config.json",
                 std::string(R"({"key": ")") + testing::kSignalTestKey + "\"}");
         std::filesystem::create_directories(h.path() / ".config/Signal/sql");
         ASSERT_EQ(mkfifo((h.path() / ".config/Signal/sql/db.sqlite").c_str(), 0600), 0);
       },
       "db.sqlite: non è un file regolare"},
      {"a link to /dev/zero",
       [&](const testing::TempHome& h) {
         h.write(".config/Signal/config.json", "{}");
         std::filesystem::create_directories(h.path() / ".config/Signal/sql");
         std::filesystem::create_symlink("/dev/zero", h.path() / ".config/Signal/sql/db.sqlite");
       },
       "db.sqlite: non è un file regolare"},
      {"an older version",
       [&](const testing::TempHome& h) {
         ASSERT_TRUE(testing::writeSignalHome(h.path(), one, waiting, testing::kSignalTestKey, 40));
       },
       "db.sqlite: versione del database di Signal non riconosciuta: 40"},
      {"a far newer version",
       [&](const testing::TempHome& h) {
         ASSERT_TRUE(
             testing::writeSignalHome(h.path(), one, waiting, testing::kSignalTestKey, 5000));
       },
       "db.sqlite: versione del database di Signal non riconosciuta: 5000"},
      {"a broken config.json",
       [&](const testing::TempHome& h) {
         ASSERT_TRUE(testing::writeSignalHome(h.path(), one, waiting, testing::kSignalTestKey, 1490,
                                              "{\"key\": \"12"));
       },
       "config.json: non è JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    c.make(home);
    std::filesystem::path sql = home.path() / ".config/Signal/sql";
    auto listing = [&] {
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(sql)) {
        names.push_back(entry.path().filename().string());
      }
      std::sort(names.begin(), names.end());
      return names;
    };
    std::vector<std::string> before = listing();
    Found found = scanOf(home);
    EXPECT_TRUE(found.chats.empty());
    ASSERT_FALSE(found.context.problems.empty());
    EXPECT_EQ(found.context.problems.front(), c.problem);
    EXPECT_EQ(listing(), before);
  }
}

TEST(SignalSource, SkipsAMessageWhoseJSONNestsTooDeepAndSaysSo) {
  testing::TempHome home;
  SignalMessage deep = in("a", "", 2);
  deep.body.reset();
  // Deeper than the program reads, within what SQLite's own JSON functions take.
  deep.json = std::string(900, '[') + std::string(900, ']');
  ASSERT_TRUE(testing::writeSignalHome(home.path(), {{.id = "a", .e164 = "+393330000001"}},
                                       {deep, in("a", "Ci sei?", 1)}));
  Found found = scanOf(home);
  ASSERT_EQ(found.chats.size(), 1u);
  EXPECT_EQ(found.chats[0].text, "Ci sei?");
  EXPECT_EQ(found.context.problems,
            std::vector<std::string>{"Signal: 1 messaggi saltati, il loro JSON è troppo annidato"});
}

}  // namespace
}  // namespace zirta
