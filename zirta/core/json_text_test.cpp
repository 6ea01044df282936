/*
 * Checks that parseJSON accepts nesting up to platform::kMaxJSONDepth and rejects anything deeper,
 * whether arrays, objects or a mix. Accepted documents must also survive a copy and dump back to
 * their exact text.
 */
#include "zirta/core/json_text.h"

#include <gtest/gtest.h>

#include "zirta/platform/json_limits.h"

namespace zirta {
namespace {

// depth opening brackets followed by depth closing ones; for example, depth 2 with '[' gives [[]].
std::string nested(size_t depth, char open, char close) {
  return std::string(depth, open) + std::string(depth, close);
}

// `depth` objects, each the value of the one around it: {"a":{"a":...1...}}.
std::string nestedObjects(size_t depth) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "{\"a\":";
  return text + "1" + std::string(depth, '}');
}

TEST(JsonText, ParsesNestingUpToTheLimitAndRefusesDeeperDocuments) {
  const struct {
    const char* what;
    std::string text;
    bool parsed;
  } cases[] = {
      {"arrays at the limit", nested(platform::kMaxJSONDepth, '[', ']'), true},
      {"arrays one level deeper", nested(platform::kMaxJSONDepth + 1, '[', ']'), false},
      {"arrays deep enough to overflow a copy", nested(200000, '[', ']'), false},
      {"objects deeper than the limit inside an object",
       "{\"a\": " + nested(platform::kMaxJSONDepth, '[', ']') + "}", false},
      {"objects at the limit", nestedObjects(platform::kMaxJSONDepth), true},
      {"objects one level deeper", nestedObjects(platform::kMaxJSONDepth + 1), false},
      {"brackets inside strings do not nest",
       "{\"a\":\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}", true},
      {"not JSON", "{", false},
  };
  // The string case holds 1000 '[' and 1000 '{' inside one string, with an escaped quote between
  // them, so a depth count that ignored strings would reject it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<json> value = parseJSON(c.text);
    EXPECT_EQ(value.has_value(), c.parsed);
    if (value) {
      json copy = *value;  // copying recurses: it must be safe for whatever was accepted
      // The accepted texts contain no whitespace, so the compact dump must reproduce them byte for
      // byte.
      EXPECT_EQ(compactJSON(copy), c.text);
    }
  }
}

}  // namespace
}  // namespace zirta
