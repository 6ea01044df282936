/*
 * Table-driven checks of queryMap over empty pieces, missing or repeated "=", plus and percent
 * decoding, malformed escapes and non-UTF-8 bytes, then a check that addQueryPairs keeps names
 * already in the map.
 */
#include "zirta/app/query_map.h"

#include <gtest/gtest.h>

namespace zirta {
namespace {

TEST(QueryMap, FollowsTheSixRulesAndTurnsBadPartsIntoEmptyText) {
  using namespace std::string_literals;
  struct Case {
    const char* raw;
    QueryMap expected;
  } cases[] = {
      {"", {}},
      {"cache=1&force=0", {{"cache", "1"}, {"force", "0"}}},
      {"&&cache=1&", {{"cache", "1"}}},
      {"=x", {{"x", ""}}},
      {"x=", {{"x", ""}}},
      {"=", {}},
      {"flag", {{"flag", ""}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"q=a+b%2Bc", {{"q", "a b+c"}}},
      {"cache=1&cache=0", {{"cache", "1"}}},
      {"bad=%zz&cut=%4&end=%&ok=%41", {{"bad", ""}, {"cut", ""}, {"end", ""}, {"ok", "A"}}},
      {"v=%FF&w=%C3%A8", {{"v", ""}, {"w", "è"}}},
      {"%FF=1", {{"", "1"}}},
      {"n=%00", {{"n", "\0"s}}},
      {"%E2%82%AC=euro", {{"€", "euro"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(queryMap(c.raw), c.expected);
  }
}

TEST(QueryMap, AFormBodyAddsOnlyNamesTheQueryLacks) {
  QueryMap map = queryMap("testo=dalla+query");
  // The body's "testo" loses to the query's, and a name of a mebibyte with an empty value is kept
  // whole.
  addQueryPairs(map, "testo=dal+corpo&canale=Email&" + std::string(1 << 20, 'x') + "=");
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map["testo"], "dalla query");
  EXPECT_EQ(map["canale"], "Email");
  EXPECT_EQ(map.count(std::string(1 << 20, 'x')), 1u);
}

}  // namespace
}  // namespace zirta
