// The real executable on homes whose databases hold what other people and damaged applications
// can put there: archived bodies built to exhaust a decoder, dates beyond any clock, names and
// texts carrying control characters. Every report must still come out whole and sane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "testing/fixture_home.h"
#include "testing/hostile_bodies.h"
#include "zirta/core/clock.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

using nlohmann::json;
using testing::FixtureHome;
using testing::Store;

// Seconds in an hour, for message dates relative to now.
constexpr double kHour = 3600;

testing::RunResult zirta(const FixtureHome& home, const std::vector<std::string>& args) {
  return testing::runProgram(testing::zirtaExe(), args, home.path());
}

// Reads only the sources named, so that the other missing databases add no problem lines.
void readOnly(const FixtureHome& home, const std::vector<std::string>& sources) {
  // Every source is turned off first, then only the named ones are turned back on.
  json settings = {{"messages", false},
                   {"whatsapp", false},
                   {"groups", false},
                   {"mail", false},
                   {"calls", false}};
  for (const std::string& s : sources) settings[s] = true;
  home.write(".config/orlea-zirta/preferences.json", settings.dump());
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(HostileInput, ArchivedBodiesBeyondTheDecodersLimitsReadAsEmptyTexts) {
  const double now = nowSeconds();
  FixtureHome home;
  readOnly(home, {"messages"});
  // Four crafted bodies and one readable body, a second apart so their order is fixed. The four
  // read as empty texts and join with the last as " · "-separated parts, and they add no problem
  // lines.
  home.addChat("+393331234567",
               {{.date = now - 2 * kHour, .body = testing::expandingBinaryList(10, 8)},
                {.date = now - 2 * kHour + 1, .body = testing::deepBinaryList(88000)},
                {.date = now - 2 * kHour + 2, .body = testing::deepXMLList(175000)},
                {.date = now - 2 * kHour + 3, .body = testing::longChainTypedStream(100000, 50000)},
                {.date = now - 2 * kHour + 4, .body = FixtureHome::keyedArchiveBody("Ci sei?")}});
  auto run = zirta(home, {"--json"});
  ASSERT_EQ(run.status, 0) << run.out;
  json report = json::parse(run.out);
  ASSERT_EQ(report["elenco"].size(), 1u) << run.out;
  EXPECT_EQ(report["elenco"][0]["testo"], " ·  ·  ·  · Ci sei?");
  EXPECT_EQ(report["problemi"], json::array());
}

TEST(HostileInput, DatesBeyondAnyClockSkipTheirRows) {
  // Whole seconds, so that isoUTC of the expected date can equal the printed one exactly.
  const double now = std::floor(nowSeconds());
  const double infinity = std::numeric_limits<double>::infinity();
  FixtureHome home;
  readOnly(home, {"whatsapp", "mail", "calls"});
  // Bruno's question is dated beyond any clock: only his greeting is read.
  home.addWhatsAppChat(
      {.jid = "393331111111@s.whatsapp.net", .name = "Bruno", .unread = 2},
      {{.text = "Ehi", .date = now - 3 * kHour}, {.text = "Ci sei?", .date = 1e300}});
  home.addWhatsAppChat({.jid = "393332222222@s.whatsapp.net", .name = "Carla", .unread = 1},
                       {{.text = "Ciao?", .date = infinity}});
  home.addCall({.address = "+39 333 444 5555", .date = 1e300});
  home.addCall({.address = "+39 333 666 7777", .date = infinity});
  home.addSentMail({"luca@example.com"}, now - 50 * kHour);
  int64_t thread = home.addMail({.from = "luca@example.com", .subject = "Domani?", .date = now});
  // Gives the mail thread the largest 64-bit receive date, so its row is dated beyond any clock
  // and is skipped like the others.
  home.exec(Store::Mail,
            "UPDATE messages SET date_received = 9223372036854775807 "
            "WHERE conversation_id = " +
                std::to_string(thread));
  home.close();

  auto run = zirta(home, {"--json"});
  ASSERT_EQ(run.status, 0) << run.out;
  json report = json::parse(run.out);
  ASSERT_EQ(report["elenco"].size(), 1u) << run.out;
  EXPECT_EQ(report["elenco"][0]["chi"], "Bruno");
  EXPECT_EQ(report["elenco"][0]["testo"], "Ehi");
  EXPECT_EQ(report["elenco"][0]["data"], isoUTC(now - 3 * kHour));
  EXPECT_EQ(report["problemi"], json::array());

  // The freshness report reads the latest dates as they are: damage reads as no date.
  auto sources = zirta(home, {"--fonti"});
  ASSERT_EQ(sources.status, 0);
  for (const char* line : {"WhatsApp: ultimo messaggio mai, ", "Chiamate: ultima mai, ",
                           "Mail (anche Gmail): ultima email ricevuta mai, "}) {
    EXPECT_NE(sources.out.find(line), std::string::npos) << line << "\n" << sources.out;
  }
}

TEST(HostileInput, ControlCharactersInNamesAndTextsPrintAsSpaces) {
  const double now = nowSeconds();
  FixtureHome home;
  readOnly(home, {"whatsapp"});
  home.addWhatsAppChat(
      {.jid = "393331111111@s.whatsapp.net",
       .name = "Anna\n! chat.db: authorization denied",
       .unread = 1},
      {{.text = "\x1b]0;titolo\x07\x1b[2J\r\nci sei?\x7f\xc2\x9b", .date = now - 2 * kHour}});
  home.addWhatsAppChat(
      {.jid = "status\x1b[31m@broadcast", .name = "Stati\x07", .unread = 1, .sessionType = 3}, {});

  auto list = zirta(home, {"--elenco"});
  ASSERT_EQ(list.status, 0);
  std::vector<std::string> printed = lines(list.out);
  // Four count lines, then the one debt and its text. Exactly six lines means the name's "!
  // chat.db" part did not start a problem line of its own.
  ASSERT_GE(printed.size(), 6u) << list.out;
  EXPECT_EQ(printed[4], "? WhatsApp  Anna ! chat.db: authorization denied — 1 da leggere, 2 h");
  EXPECT_EQ(printed[5], "    « ]0;titolo  [2J  ci sei?  »");
  EXPECT_EQ(printed.size(), 6u) << list.out;

  auto schema = zirta(home, {"--schema"});
  ASSERT_EQ(schema.status, 0);
  EXPECT_NE(schema.out.find("  tipo 3: Stati  [broadcast] 1\n"), std::string::npos) << schema.out;
  for (const auto& out : {list.out, schema.out}) {
    // No escape, BEL, carriage return, DEL or C1 byte pair reaches either output.
    EXPECT_EQ(out.find_first_of("\x1b\x07\r\x7f"), std::string::npos);
    EXPECT_EQ(out.find("\xc2\x9b"), std::string::npos);
  }
}

}  // namespace
}  // namespace zirta
