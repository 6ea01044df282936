/*
 * Checks which configurations give the mode a section of its own: a header line naming it, even
 * with leading spaces, quotes and other criteria, counts. A longer mode name, a commented header,
 * a plain key, the text inside a quoted value, or an empty file does not.
 */
#include "zirta/platform/mako_config.h"

#include <gtest/gtest.h>

namespace zirta::platform {
namespace {

TEST(MakoConfig, TellsWhetherTheModeHasASectionOfItsOwn) {
  struct Case {
    const char* config;
    bool expected;
  } cases[] = {
      {"[mode=do-not-disturb]\ninvisible=1\n", true},
      {"font=x\n  [app-name=\"Le mie note\" mode=\"do-not-disturb\"]  \ninvisible=1", true},
      {"[mode=do-not-disturb-2]\n[mode=default]\n", false},
      {"# [mode=do-not-disturb]\nmode=do-not-disturb\n", false},
      {"[app-name=\"mode=do-not-disturb x\"]\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // The cases have no names, so the trace prints the configuration text of any failing case.
    SCOPED_TRACE(c.config);
    EXPECT_EQ(makoDefinesMode(c.config, "do-not-disturb"), c.expected);
  }
}

}  // namespace
}  // namespace zirta::platform
