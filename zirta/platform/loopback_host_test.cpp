#include "zirta/platform/loopback_host.h"

#include <gtest/gtest.h>

namespace zirta::platform {
namespace {

TEST(LoopbackHost, OnlyNamesOfThisMachinesLoopbackPass) {
  struct Case {
    const char* host;
    bool loopback;
  } cases[] = {
      {"localhost", true},
      {"LocalHost", true},
      {"127.0.0.1", true},
      {"127.255.3.4", true},
      {"[::1]", true},
      {"::1", true},
      {"[0:0:0:0:0:0:0:1]", true},
      {"", false},
      {"localhost.", false},
      {"localhost.example.com", false},
      {"evil-localhost", false},
      {"128.0.0.1", false},
      {"126.255.255.255", false},
      {"0.0.0.0", false},
      {"127.1", false},
      {"0x7f.0.0.1", false},
      {"2130706433", false},
      {"[::ffff:127.0.0.1]", false},
      {"[::2]", false},
      {"[::1", false},
      {"127.0.0.1.example.com", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(isLoopbackHost(c.host), c.loopback);
  }
  // A NUL inside the host is part of it, not its end.
  EXPECT_FALSE(isLoopbackHost(std::string_view("127.0.0.1\0.example.com", 22)));
}

TEST(AsciiLower, LowersOnlyAsciiLetters) {
  EXPECT_EQ(asciiLower("HTTPS://ÀB-Cd_9"), "https://Àb-cd_9");
  EXPECT_EQ(asciiLower(""), "");
}

}  // namespace
}  // namespace zirta::platform
