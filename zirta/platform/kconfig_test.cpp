#include "zirta/platform/kconfig.h"

#include <gtest/gtest.h>

#include <ctime>

namespace zirta::platform {
namespace {

TEST(KConfigText, EditsOnlyTheKeyOfItsGroup) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string_view> value;
    std::string expected;
  } cases[] = {
      {"no file yet", "", "1", "[DoNotDisturb]\nUntil=1\n"},
      {"a group appended after a last line without its end", "[A]\nx=1", "1",
       "[A]\nx=1\n\n[DoNotDisturb]\nUntil=1\n"},
      {"the key replaced in place of every copy, other groups' Until kept",
       "[A]\nUntil=9\n[DoNotDisturb]\n# c\n  Until = 0 \nb=2\nUntil=3\n", "1",
       "[A]\nUntil=9\n[DoNotDisturb]\nUntil=1\n# c\nb=2\n"},
      {"a header on the last line", "[DoNotDisturb]", "1", "[DoNotDisturb]\nUntil=1\n"},
      {"odd lines and line endings kept", "junk\r\n[DoNotDisturb]\r\n=\r\nUntilx=2\r\n", "1",
       "junk\r\n[DoNotDisturb]\r\nUntil=1\n=\r\nUntilx=2\r\n"},
      {"a similar key or a localised one is not ours", "[DoNotDisturb]\nUntil[de]=4\n",
       std::nullopt, "[DoNotDisturb]\nUntil[de]=4\n"},
      {"removed, the group kept for its other keys", "[DoNotDisturb]\nUntil=1\nb=2\n", std::nullopt,
       "[DoNotDisturb]\nb=2\n"},
      {"removed, the group appended removed with it", "[A]\nx=1\n\n[DoNotDisturb]\nUntil=1\n",
       std::nullopt, "[A]\nx=1\n"},
      {"removed from a group in the middle", "[DoNotDisturb]\nUntil=1\n[B]\ny=2\n", std::nullopt,
       "[B]\ny=2\n"},
      {"nothing to remove", "[A]\nx=1\n", std::nullopt, "[A]\nx=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string edited = withKConfigValue(c.text, "DoNotDisturb", "Until", c.value);
    EXPECT_EQ(edited, c.expected);
    EXPECT_EQ(kconfigValue(edited, "DoNotDisturb", "Until"),
              c.value ? std::optional<std::string>(*c.value) : std::nullopt);
  }
}

TEST(KConfigText, ReadsOnlyTheCommaFormOfADateAndTime) {
  tm parts{};
  parts.tm_year = 2027 - 1900;
  parts.tm_mon = 2;
  parts.tm_mday = 1;
  parts.tm_hour = 19;
  parts.tm_isdst = -1;
  const double evening = static_cast<double>(mktime(&parts));
  EXPECT_EQ(kconfigDateTime(evening), "2027,3,1,19,0,0");
  EXPECT_EQ(kconfigDateTimeSeconds("2027,3,1,19,0,0"), evening);
  EXPECT_EQ(kconfigDateTimeSeconds(" 2027, 3, 1, 19, 0, 0 "), evening);
  for (const char* other :
       {"2027-03-01T19:00:00", "2027,3,1", "2027,3,1,19,0,0,0", "2027,13,1,0,0,0",
        "2027,3,1,24,0,0", "2027,3,1,19,0,", "", "a,b,c,d,e,f"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(kconfigDateTimeSeconds(other), std::nullopt);
  }
}

}  // namespace
}  // namespace zirta::platform
