#include "zirta/sources/signature.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "testing/temp_home.h"
#include "zirta/sources/paths.h"

namespace zirta {
namespace {

void setMtime(const std::filesystem::path& path, long seconds) {
  utimbuf times{seconds, seconds};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

TEST(SourcesSignature, SixNumbersAndTheMailProblemWithoutAMailFolder) {
  testing::TempHome home;
  ScanContext context(home.path());
  EXPECT_EQ(sourcesSignature(context), "0,0,0,0,0,0");
  EXPECT_EQ(context.problems, std::vector<std::string>{"Mail: nessuna cartella ~/Library/Mail/V*"});
}

TEST(SourcesSignature, ChangesWhenOnlyAWriteAheadLogChanges) {
  testing::TempHome home;
  home.write("Library/Messages/chat.db", "x");
  home.write("Library/Messages/chat.db-wal", "x");
  home.write("Library/Mail/V10/MailData/Envelope Index", "x");
  setMtime(messagesPath(home.path()), 1000);
  setMtime(messagesPath(home.path()).string() + "-wal", 2000);
  ScanContext context(home.path());
  std::filesystem::path mail = *mailIndexPath(context);
  setMtime(mail, 3000);
  EXPECT_EQ(sourcesSignature(context), "1000,2000,0,0,0,0,3000,0");
  EXPECT_TRUE(context.problems.empty());
  setMtime(messagesPath(home.path()).string() + "-wal", 2500);
  EXPECT_EQ(sourcesSignature(context), "1000,2500,0,0,0,0,3000,0");
}

TEST(MailIndexPath, HighestVersionWithAnIndexWins) {
  testing::TempHome home;
  home.write("Library/Mail/V8/MailData/Envelope Index", "x");
  home.write("Library/Mail/V10/MailData/Envelope Index", "x");
  home.write("Library/Mail/V9/MailData/Envelope Index", "x");
  home.write("Library/Mail/V11/other", "x");
  home.write("Library/Mail/Vbeta/MailData/Envelope Index", "x");
  ScanContext context(home.path());
  EXPECT_EQ(mailIndexPath(context), home.path() / "Library/Mail/V10/MailData/Envelope Index");
  std::filesystem::remove_all(home.path() / "Library/Mail");
  home.write("Library/Mail/V3/other", "x");
  EXPECT_FALSE(mailIndexPath(context));
  EXPECT_TRUE(context.problems.empty());
}

}  // namespace
}  // namespace zirta
