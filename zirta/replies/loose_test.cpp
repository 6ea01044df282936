/*
 * Checks loose on a table: empty text, ASCII and Unicode white space (no-break, line separator,
 * ideographic space), curly quotes turned plain, guillemets left alone, and an emoji with a
 * skin-tone modifier kept whole.
 */
#include "zirta/replies/loose.h"

#include <gtest/gtest.h>

namespace zirta {
namespace {

TEST(Loose, DropsAllWhiteSpaceAndPlainsTypographicQuotes) {
  const struct {
    const char* text;
    const char* loose;
  } cases[] = {
      {"", ""},
      {" a b\tc\nd\r\ne ", "abcde"},
      {"non\u00A0spezzare\u2028qui\u3000", "nonspezzarequi"},
      {"L\u2019ha detto \u201Cciao\u201D e \u2018s\u00EC\u2019", "L'hadetto\"ciao\"e's\u00EC'"},
      {"\u00ABcaporali\u00BB restano", "\u00ABcaporali\u00BBrestano"},
      {"emoji 👍🏽 ok", "emoji👍🏽ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(loose(c.text), c.loose);
  }
}

}  // namespace
}  // namespace zirta
