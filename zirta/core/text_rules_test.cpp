/*
 * Table tests of the word rules, each case traced by its input, plus the unicode helpers they rely
 * on: full, locale-free lower-casing and grapheme counting.
 */
#include "zirta/core/text_rules.h"

#include <gtest/gtest.h>

#include "zirta/core/unicode.h"

namespace zirta {
namespace {

struct TextCase {
  const char* text;
  bool expected;
};

TEST(TextRules, AsksSomething) {
  // "quando" alone fails because the phrase is "quando " with a space. "CI SEİ" and the Kelvin
  // sign take the full lower-casing path, where "sei̇" still holds "ci sei" and "kome" matches
  // nothing.
  const TextCase cases[] = {
      {"Puoi passare?", true}, {"puoi passare", true},
      {"Dove sei", true},      {"quando", false},
      {"QUANDO arrivi", true}, {"Ci vediamo alle 8", false},
      {"Let me know", true},   {"", false},
      {"Fammi Sapere", true},  {"CI SEİ stasera", true},
      {"\u212AOME", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(asksSomething(c.text), c.expected);
  }
}

TEST(TextRules, ClosesConversation) {
  // Prefixes match inside words ("topolino" starts with "top"). Numbers before the first letter
  // are skipped ("10 grazie"), and a text with a number but no letter ("123") does not close.
  const TextCase cases[] = {
      {"  Grazie!  ", true},
      {"", true},
      {"ok?", false},
      {"topolino", true},
      {"Grazie mille!", true},
      {"👍", true},
      {"ok ci vediamo", true},
      {"10 grazie", true},
      {"Ottimo, e domani?", false},
      {"123", false},
      {"\n\tVa bene\n", true},
      {"Domani?", false},
      {"È finita bene", true},
      {"Passo alle 5", false},
      {"!!! ...", true},
      {"Okay", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(closesConversation(c.text), c.expected);
  }
}

TEST(TextRules, LooksLikeService) {
  // Service phrases count only for "+" or "@" senders, so "Anna Rossi" with "codice" is not a
  // service. "hotline" in the name is enough for any sender.
  struct Case {
    const char* who;
    const char* text;
    bool expected;
  } cases[] = {
      {"+393331234567", "Gentile cliente, il suo ordine", true},
      {"Anna Rossi", "il tuo codice", false},
      {"Hotline Banca", "ciao", true},
      {"info@negozio.it", "Confermiamo l'appuntamento", true},
      {"+393331234567", "ci vediamo dopo", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    EXPECT_EQ(looksLikeService(c.who, c.text), c.expected);
  }
}

TEST(TextRules, LooksAutomated) {
  // Fewer than 7 digits or any letter make a handle automated. A full phone number has 12 digits
  // and no letter, and a handle with "@" is never automated.
  const TextCase cases[] = {
      {"40916", true},          {"+39 333 123 4567", false}, {"Amazon", true},
      {"INFO1234567", true},    {"anna@example.com", false}, {"AB@12", false},
      {"+393331234567", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(looksAutomated(c.text), c.expected);
  }
}

TEST(TextRules, CleanRemovesDirectionMarksAndOuterSpaces) {
  EXPECT_EQ(clean("\u2068Anna Rossi\u2069"), "Anna Rossi");
  EXPECT_EQ(clean(" \t\u202A+39 333\u202C \t"), "+39 333");
  EXPECT_EQ(clean("12\u202F000"), "12\u202F000");  // a narrow no-break space stays
  EXPECT_EQ(clean("\nriga\n"), "\nriga\n");        // line breaks stay
}

TEST(Unicode, LowerCasingIsFullAndLocaleFree) {
  EXPECT_EQ(lowerCase("ÈCCO ĞİZMO"), "ècco ği̇zmo");  // dotted capital I keeps its dot
  EXPECT_EQ(lowerCase("URGENTE"), "urgente");
  EXPECT_EQ(graphemeCount("👍🏽e\u0301"), 2u);
  EXPECT_EQ(firstGraphemes("👨‍👩‍👧ab", 2), "👨‍👩‍👧a");
}

}  // namespace
}  // namespace zirta
