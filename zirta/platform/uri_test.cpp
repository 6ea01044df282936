/*
 * Checks parseURI and validURI against a table of addresses, and checks in a fresh child process
 * that they answer without the desktop library loaded. Each table entry gives the expected host
 * and path, or nothing when the address must be rejected. The loop requires both functions to
 * agree before comparing parts.
 */
#include "zirta/platform/uri.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "zirta/platform/files.h"

namespace zirta::platform {
namespace {

// Hosts are expected decoded and paths still encoded, e.g. "%3Ca%40b%3E" gives host "<a@b>" while
// "/INBOX/Lavoro%2F2026" keeps its escape.
TEST(Addresses, AreCheckedAndTakenApartByTheGenericSyntax) {
  using namespace std::string_literals;
  struct Case {
    std::string address;
    // Empty means the address must be rejected.
    std::optional<URIParts> parts;
  } cases[] = {
      {"whatsapp://send?phone=393331234567&text=S%C3%AC%2C%20a%20dopo", URIParts{"send", ""}},
      {"imessage://+39333123456", URIParts{"+39333123456", ""}},
      {"imessage://anna%40example.com", URIParts{"anna@example.com", ""}},
      {"message://%3Ca%40b%3E", URIParts{"<a@b>", ""}},
      {"imap://anna@imap.example.com:993/INBOX/Lavoro%2F2026",
       URIParts{"imap.example.com", "/INBOX/Lavoro%2F2026"}},
      {"ews://[::1]:8080/Inbox#top", URIParts{"::1", "/Inbox"}},
      {"mailto:anna@example.com", URIParts{"", "anna@example.com"}},
      {"file:///tmp/a%20b", URIParts{"", "/tmp/a%20b"}},
      {"whatsapp://", URIParts{"", ""}},
      {"not an address", std::nullopt},
      {"whatsapp://send?text=a b", std::nullopt},
      {"1abc://x", std::nullopt},
      {"://x", std::nullopt},
      {"imessage://+39%2", std::nullopt},
      {"imessage://+39%zz", std::nullopt},
      {"imessage://a%00b", std::nullopt},
      {"imap://host:65536/", std::nullopt},
      {"imap://host:99x/", std::nullopt},
      {"imap://[::1/", std::nullopt},
      {"imap://[zz::1]/", std::nullopt},
      {"imap://a@b@c/", std::nullopt},
      {"imessage://\xc3\xa8", std::nullopt},
      {"imessage://a\nb", std::nullopt},
      {"imessage://a#b#c", std::nullopt},
      // A NUL anywhere, even inside an address literal, ends no check early.
      {"o://[::\0]"s, std::nullopt},
      {"https://[::1\0]evil/d"s, std::nullopt},
      {"https://github.com/login/device\0javascript:x"s, std::nullopt},
      {"https://[v1.\0]/"s, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    std::optional<URIParts> parts = parseURI(c.address);
    EXPECT_EQ(validURI(c.address), c.parts.has_value());
    // ASSERT ends the test on a mismatch, so both optionals are engaged whenever the fields are
    // compared.
    ASSERT_EQ(parts.has_value(), c.parts.has_value());
    if (!parts) continue;
    EXPECT_EQ(parts->host, c.parts->host);
    EXPECT_EQ(parts->path, c.parts->path);
  }
}

// The checks are plain code: in a fresh process they answer without loading the desktop module,
// and so also where the module is missing.
TEST(Addresses, AreCheckedWithoutTheDesktopModule) {
  // The threadsafe style re-executes the test binary for the child, so its maps reflect a fresh
  // process rather than a fork of this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An unreadable maps file counts as loaded, so the child fails instead of passing unchecked.
  EXPECT_EXIT(
      {
        bool right = validURI("whatsapp://send?phone=39333") && !validURI("non un indirizzo") &&
                     parseURI("message://%3Ca%40b%3E")->host == "<a@b>";
        auto maps = readFile("/proc/self/maps");
        bool loaded = !maps || maps->find("libzirta-desktop.so") != std::string::npos;
        std::exit(right && !loaded ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zirta::platform
