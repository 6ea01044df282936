#include "zirta/sources/phone_reports.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testing/phone_stores.h"
#include "testing/temp_home.h"
#include "zirta/sources/chatty.h"
#include "zirta/sources/diagnostics.h"
#include "zirta/sources/gnome_calls.h"
#include "zirta/sources/signature.h"

namespace zirta {
namespace {

constexpr double kNow = 1773144000;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(PhoneReports, PhoneStoresAddTheirLinesAfterTheOthersOnlyWhenTheyExist) {
  testing::TempHome home;
  auto report = [&] {
    ScanContext context(home.path(), kNow);
    std::ostringstream out;
    printSources(out, context, false);
    return lines(out.str());
  };
  auto signature = [&] {
    ScanContext context(home.path(), kNow);
    return sourcesSignature(context);
  };
  const std::vector<std::string> before = report();
  const std::string plain = signature();

  testing::addChattyThreads(chattyPath(home.path()),
                            {{.name = "+393331234567",
                              .messages = {{.body = "ciao", .time = kNow - 600, .sender = "+39"}},
                              .firstUnread = 0}});
  testing::addGnomeCalls(gnomeCallsPath(home.path()),
                         {{.target = "+390612345678", .start = kNow - 7200}, {.target = "+39"}});
  const std::vector<std::string> after = report();
  ASSERT_EQ(after.size(), before.size() + 2);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  EXPECT_EQ(after[before.size()],
            "Chatty (SMS): ultimo messaggio 10 min fa, conversazioni con non letti: 1");
  EXPECT_EQ(after[before.size() + 1], "Chiamate di GNOME: ultima 2 h fa, in archivio 2");

  const std::string withPhones = signature();
  EXPECT_TRUE(withPhones.starts_with(plain + ",")) << withPhones;
  EXPECT_EQ(std::count(withPhones.begin(), withPhones.end(), ','),
            std::count(plain.begin(), plain.end(), ',') + 4);
  home.write(".local/share/calls/records.db-wal", "");
  ASSERT_TRUE(std::filesystem::exists(gnomeCallsPath(home.path()).string() + "-wal"));
  std::filesystem::last_write_time(
      gnomeCallsPath(home.path()).string() + "-wal",
      std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  EXPECT_NE(signature(), withPhones);

  ScanContext context(home.path(), kNow);
  std::ostringstream schema;
  printSchema(schema, context);
  EXPECT_NE(schema.str().find("calls: id, target, inbound, start, answered, end, protocol\n"),
            std::string::npos)
      << schema.str();
  EXPECT_NE(schema.str().find("threads: id, name, alias, avatar_id, account_id, type"),
            std::string::npos);
}

}  // namespace
}  // namespace zirta
