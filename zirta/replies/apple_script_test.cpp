/*
 * Tests AppleScript quoting and error cleaning on fixed strings. It also runs appleScript against
 * fake osascript shell scripts written into a temporary home. Each fake sets the tool's output,
 * standard error, exit status, signal or hang, and one of them records the arguments it receives.
 * This way the process handling is checked without AppleScript itself.
 */
#include "zirta/replies/apple_script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "testing/temp_home.h"
#include "zirta/platform/files.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;

// Writes a shell script standing for osascript and makes it executable.
std::string fakeOsascript(const testing::TempHome& home, const std::string& body) {
  home.write("osascript", "#!/bin/sh\n" + body + "\n");
  // owner_all is added so that the script can be run as a program, with its #!/bin/sh line
  // choosing the shell.
  fs::permissions(home.path() / "osascript", fs::perms::owner_all, fs::perm_options::add);
  return (home.path() / "osascript").string();
}

TEST(AppleScriptQuoted, EscapesBackslashesThenQuotesAndKeepsLineBreaks) {
  const struct {
    const char* value;
    const char* quoted;
  } cases[] = {
      {"", R"("")"},
      {"Ciao", R"("Ciao")"},
      {R"(Lui ha detto "sì")", R"("Lui ha detto \"sì\"")"},
      {R"(C:\temp)", R"("C:\\temp")"},
      // The backslash before a quote is doubled first, then the quote gets its own.
      {R"(\")", R"("\\\"")"},
      {"riga 1\nriga 2\r\n", "\"riga 1\nriga 2\r\n\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(appleScriptQuoted(c.value), c.quoted);
  }
}

TEST(AppleScriptError, KeepsWhatFollowsTheExecutionErrorWithoutItsNumber) {
  const struct {
    const char* standardError;
    const char* shown;
  } cases[] = {
      {"0:42: execution error: Email non trovata in Mail (-2700)\n", "Email non trovata in Mail"},
      {"181:200: execution error: Messages got an error: Can’t get participant. (-1728)",
       "Messages got an error: Can’t get participant."},
      {"execution error: uno execution error: due (5)", "uno execution error: due"},
      {"syntax error: Expected end of line (-2741)", "syntax error: Expected end of line"},
      // Only a parenthesised integer at the very end is an error number.
      {"execution error: Non trovato (codice)", "Non trovato (codice)"},
      {"execution error: Non trovato (-17) altro", "Non trovato (-17) altro"},
      {"execution error: Non trovato(-17)", "Non trovato(-17)"},
      {"  \n", "errore AppleScript"},
      {"execution error:  (-1728)", "errore AppleScript"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standardError);
    EXPECT_EQ(appleScriptError(c.standardError), c.shown);
  }
  // A tool's text of any length is cleaned without recursing per character.
  const std::string digits(27000, '7');
  // A 27000-digit error number is still cut in a single backward scan. In the next check there is
  // no " (" before the digits, so nothing is cut, however long the run.
  EXPECT_EQ(appleScriptError("execution error: Lungo (-" + digits + ")"), "Lungo");
  EXPECT_EQ(appleScriptError("execution error: Lungo " + digits + ")"), "Lungo " + digits + ")");
}

TEST(AppleScript, AnswersWithTheToolsOutputOrItsCleanedError) {
  testing::TempHome home;
  const struct {
    const char* name;
    std::string body;  // empty: no tool at that path
    bool ok;
    const char* text;
  } cases[] = {
      {"output trimmed", "printf '  fatto\\n\\n'", true, "fatto"},
      {"error text", "echo '12:30: execution error: Mail got an error: nope. (-1728)' >&2; exit 1",
       false, "Mail got an error: nope."},
      {"failure without a text", "exit 3", false, "errore AppleScript"},
      {"killed by a signal", "echo 'execution error: ahi (-1)' >&2; kill -9 $$", false, "ahi"},
      {"missing tool", "", false, "osascript non parte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty body points at a path where nothing was written, so the process cannot start and
    // the missing-tool text is expected.
    std::string path =
        c.body.empty() ? (home.path() / "missing").string() : fakeOsascript(home, c.body);
    // Every case uses the same script and a 10 s timeout, so only the fake's behaviour differs.
    AppleScriptResult result = appleScript("return 1", 10, path);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.text, c.text);
  }
}

TEST(AppleScript, PassesTheScriptAsOneArgumentAfterDashE) {
  testing::TempHome home;
  const fs::path seen = home.path() / "seen";
  // The fake writes its argument count and its first two arguments, joined by '|', to a file that
  // the test reads back.
  std::string path =
      fakeOsascript(home, "printf '%s|%s|%s' \"$#\" \"$1\" \"$2\" > '" + seen.string() + "'");
  // Quotes, a newline and "$(rm -rf x)" must reach the tool untouched. "2|-e|" followed by the
  // exact script shows that it arrived as two arguments, with the script as one of them.
  const std::string script =
      "tell application \"Mail\"\n    send \"a \\\" b; $(rm -rf x)\"\nend tell";
  ASSERT_TRUE(appleScript(script, 10, path).ok);
  EXPECT_EQ(platform::readFile(seen), "2|-e|" + script);
}

TEST(AppleScript, StopsAHungToolAtItsTimeOut) {
  testing::TempHome home;
  // A tool that ignores the request to terminate has to be killed.
  std::string path = fakeOsascript(home, "trap '' TERM\nsleep 60");
  auto start = std::chrono::steady_clock::now();
  // A 0.3 s timeout, against a fake that ignores SIGTERM and sleeps for 60 s.
  AppleScriptResult result = appleScript("delay 60", 0.3, path);
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text, "non risponde");
  // 0.3 s, then 2 s of asking it to terminate before the kill.
  EXPECT_GE(elapsed, 2.2);
  // The upper bound shows that the kill came well before the 60 s sleep ended.
  EXPECT_LT(elapsed, 5);
}

}  // namespace
}  // namespace zirta
