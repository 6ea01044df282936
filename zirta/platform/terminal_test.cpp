#include "zirta/platform/terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "testing/claude_stand_ins.h"
#include "testing/scoped_variable.h"
#include "testing/temp_home.h"

namespace zirta::platform {
namespace {

namespace fs = std::filesystem;

TEST(InterpreterLine, UsesTheLoginShellOnlyWhenItIsAKnownShell) {
  const std::pair<const char*, const char*> cases[] = {
      {"/bin/bash", "#!/bin/bash -l"},
      {"/usr/bin/zsh", "#!/usr/bin/zsh -l"},
      {"/bin/ksh", "#!/bin/ksh -l"},
      {"/bin/dash", "#!/bin/dash -l"},
      {"/bin/sh", "#!/bin/sh -l"},
      {"/usr/bin/fish", "#!/bin/bash -l"},
      {"/usr/sbin/nologin", "#!/bin/bash -l"},
      {"", "#!/bin/bash -l"},
      {"bash", "#!/bin/bash -l"},
      {"/opt/my shells/zsh", "#!/bin/bash -l"},
      {"/bin/zshx", "#!/bin/bash -l"},
  };
  for (const auto& [shell, line] : cases) {
    SCOPED_TRACE(shell);
    EXPECT_EQ(interpreterLineFor(shell), line);
  }
}

// The stand-in terminal runs the script it was given after "-e"; without a display or a
// terminal on PATH nothing starts.
TEST(OpenInTerminal, StartsTheTerminalOnTheScriptOnlyWithADisplayAndATerminal) {
  testing::TempHome home;
  testing::ClaudeStandIns standIns(home.path(), home.path() / "stand-ins");
  const fs::path done = home.path() / "eseguito";
  const fs::path script = home.path() / "Chiedi a Claude · prova.command";
  std::ofstream(script) << "#!/bin/sh\ntouch '" << done.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
  const std::string withTerminal = standIns.terminalFolder().string() + ":/usr/bin:/bin";
  testing::ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
  {
    testing::ScopedVariable display("DISPLAY", std::nullopt);
    testing::ScopedVariable path("PATH", withTerminal);
    EXPECT_FALSE(openInTerminal(script));
  }
  testing::ScopedVariable display("DISPLAY", std::string(":99"));
  {
    testing::ScopedVariable path("PATH", (home.path() / "vuota").string() + "::.");
    EXPECT_FALSE(openInTerminal(script));
  }
  EXPECT_FALSE(fs::exists(done));
  testing::ScopedVariable path("PATH", withTerminal);
  ASSERT_TRUE(openInTerminal(script));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(done) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(fs::exists(done));
}

}  // namespace
}  // namespace zirta::platform
