/*
 * Tests the executable lookup, a single claude run and the engine choice against a temporary home
 * and a fake shell-script claude. installClaude writes that script, and recordedArguments reads
 * back what it was given. claudeCodePath also searches fixed system folders and PATH, so
 * systemClaudeInstalled lets tests skip when a real executable outside the home would be found. A
 * loopback server plays the local model.
 */
#include "zirta/agent/engines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "testing/loopback_server.h"
#include "testing/temp_home.h"
#include "zirta/platform/command_runner.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;

// Installs a fake Claude Code in the home's ~/.local/bin that keeps its arguments in
// ~/.local/bin/args (each followed by a NUL) and then runs `body`.
std::string installClaude(const testing::TempHome& home, const std::string& body) {
  // On each run the script overwrites args, next to itself, with every argument followed by a NUL,
  // so arguments with spaces or empty arguments stay apart. Then it runs body.
  home.write(".local/bin/claude",
             "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$(dirname "
             "\"$0\")/args\"\n" +
                 body + "\n");
  // perm_options::add keeps the existing bits and adds owner read, write and execute, which makes
  // the lookup accept the file.
  fs::permissions(home.path() / ".local/bin/claude", fs::perms::owner_all, fs::perm_options::add);
  return (home.path() / ".local/bin/claude").string();
}

std::vector<std::string> recordedArguments(const testing::TempHome& home) {
  std::vector<std::string> args;
  auto text = platform::readFile(home.path() / ".local/bin/args");
  if (!text) return args;
  // Splits on NUL. Text after the last NUL is ignored, and an empty argument gives an empty
  // string.
  for (size_t start = 0, end; (end = text->find('\0', start)) != std::string::npos;
       start = end + 1) {
    args.push_back(text->substr(start, end - start));
  }
  return args;
}

bool systemClaudeInstalled() {
  testing::TempHome nobody;
  // A fresh home has no .local/bin, so any path found here comes from the fixed system folders or
  // the process's PATH.
  return claudeCodePath(nobody.path()).has_value();
}

TEST(Engines, ClaudeCodeIsLookedForInTheHomeFolderFirst) {
  if (systemClaudeInstalled()) GTEST_SKIP() << "Claude Code is installed on this machine";
  testing::TempHome home;
  EXPECT_EQ(claudeCodePath(home.path()), std::nullopt);
  home.write(".local/bin/claude", "#!/bin/sh\n");  // not executable yet
  // The file existing is not enough: it must be executable.
  EXPECT_EQ(claudeCodePath(home.path()), std::nullopt);
  std::string path = installClaude(home, "exit 0");
  EXPECT_EQ(claudeCodePath(home.path()), path);

  // Then on PATH, absolute folders only, in order.
  testing::TempHome elsewhere;
  elsewhere.write("a/claude", "#!/bin/sh\n");
  elsewhere.write("b/claude", "#!/bin/sh\n");
  // Without perm_options this replaces the permissions, so b/claude becomes executable while
  // a/claude keeps the bits it was written with.
  std::filesystem::permissions(elsewhere.path() / "b/claude", std::filesystem::perms::owner_all);
  const std::string folders =
      "relative/b:" + elsewhere.path().string() + "/a:" + elsewhere.path().string() + "/b";
  // "relative/b" is skipped because it is not absolute, and a/claude because it is not executable,
  // so b/claude wins.
  EXPECT_EQ(claudeCodePath(elsewhere.path(), folders), (elsewhere.path() / "b/claude").string());
  // The home's .local/bin is tried before any PATH folder.
  EXPECT_EQ(claudeCodePath(home.path(), folders), path);
  EXPECT_EQ(claudeCodePath(elsewhere.path(), ""), std::nullopt);
}

TEST(Engines, RunClaudePassesTheFixedArgumentsAndTrimsTheAnswer) {
  testing::TempHome home;
  installClaude(home, "printf '\\n  Va bene, ci sono.  \\n\\n'");
  EXPECT_EQ(runClaude("Scrivi breve.", "Messaggio di Anna: ci sei?", 5, home.path()),
            "Va bene, ci sono.");
  // The empty value after --setting-sources must arrive as its own empty argument, not be dropped.
  EXPECT_EQ(recordedArguments(home),
            (std::vector<std::string>{
                "-p", "--output-format", "text", "--no-session-persistence", "--strict-mcp-config",
                "--setting-sources", "", "--disallowedTools",
                "Bash Edit Write Read Glob Grep WebFetch WebSearch Task NotebookEdit",
                "--system-prompt", "Scrivi breve.", "Messaggio di Anna: ci sei?"}));
}

TEST(Engines, RunClaudeGivesNothingWhenTheToolDoesNotAnswer) {
  struct Case {
    const char* name;
    const char* body;
  } cases[] = {
      {"fails", "echo 'Credito esaurito'\nexit 1"},
      {"prints only white space", "printf '  \\n\\t\\n'"},
      {"prints nothing", "exit 0"},
      {"outlives its time", "echo inizio\nsleep 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    installClaude(home, c.body);
    auto start = std::chrono::steady_clock::now();
    // Every case must give nothing. A nonzero exit discards printed text, white space trims to
    // empty, and the 5-second sleep is cut by the 0.5 s timeout. The 2-second bound shows the call
    // does not wait for the script to end.
    EXPECT_EQ(runClaude("s", "p", 0.5, home.path()), std::nullopt);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
  }
  // The no-executable case only proves something when no system copy would be found.
  if (systemClaudeInstalled()) return;
  testing::TempHome empty;
  EXPECT_EQ(runClaude("s", "p", 1, empty.path()), std::nullopt);
}

TEST(Engines, ClaudeIsChosenOnlyWhenAskedForAndInstalled) {
  if (systemClaudeInstalled()) GTEST_SKIP() << "Claude Code is installed on this machine";
  testing::TempHome installed;
  installClaude(installed, "exit 0");
  testing::TempHome missing;
  // No local model server answers in these homes: a user who never chose gets Claude Code
  // when it is there.
  for (const auto* home : {&installed, &missing}) {
    // Points both homes at a loopback address that the test relies on not answering.
    // modelAvailable is then false, and the never-chosen cases fall through to the executable
    // lookup.
    ASSERT_TRUE(platform::Preferences(home->path()).set("modelloLocale", "http://127.0.0.1:9/v1"));
  }
  // "Claude" with a capital and "" are not kEngineClaude, so they give "apple". nullptr removes
  // the stored key, so the user counts as never having chosen.
  struct Case {
    const char* engine;  // nullptr: never chosen
    const testing::TempHome& home;
    const char* expected;
  } cases[] = {
      {"claude", installed, "claude"}, {"claude", missing, "apple"}, {"apple", installed, "apple"},
      {"Claude", installed, "apple"},  {"", installed, "apple"},     {nullptr, installed, "claude"},
      {nullptr, missing, "apple"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine == nullptr ? "never chosen" : c.engine);
    platform::Preferences store(c.home.path());
    Settings s;
    if (c.engine != nullptr) {
      s.agentEngine = c.engine;
      // Both are set because chosenEngine reads the choice from Settings and reads the store only
      // to tell whether a choice was ever made.
      ASSERT_TRUE(store.set("agentEngine", c.engine));
    } else {
      ASSERT_TRUE(store.remove("agentEngine"));
    }
    EXPECT_EQ(chosenEngine(s, c.home.path()), c.expected);
  }
}

TEST(Engines, OnDeviceModelIsTheServerNamedInThePreferences) {
  testing::LoopbackServer server([](const testing::Request&) {
    return testing::Reply{200, R"({"data":[{"id":"gemma-3"}]})"};
  });
  testing::TempHome home;
  platform::Preferences store(home.path());
  EXPECT_TRUE(store.set("modelloLocale", server.base()));
  EXPECT_TRUE(modelAvailable(store));
  EXPECT_TRUE(store.set("modelloLocale", testing::refusingBase()));
  EXPECT_FALSE(modelAvailable(store));
  // Only the first modelAvailable call reaches this server, and the second goes to the refusing
  // base. This shows the server is read from the store on each call.
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace zirta
