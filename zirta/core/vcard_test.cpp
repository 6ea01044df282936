/*
 * Table-driven tests of parseVCards. Each Case pairs an input with the exact list of cards
 * expected, and expectCards compares whole vectors through VCard's defaulted ==. PrintTo lets
 * gtest print a differing card field by field, and SCOPED_TRACE labels each failure with its case.
 * The three tests cover what is read, what is undone (folding, escapes, quoted-printable,
 * charsets), and which malformed input is skipped.
 */
#include "zirta/core/vcard.h"

#include <gtest/gtest.h>

#include <ostream>

namespace zirta {

// Declared in namespace zirta so that gtest finds it by argument-dependent lookup when printing a
// VCard.
void PrintTo(const VCard& card, std::ostream* os) {
  *os << "{given \"" << card.given << "\", family \"" << card.family << "\", phones [";
  for (const auto& p : card.phones) *os << " \"" << p << "\"";
  *os << " ], emails [";
  for (const auto& e : card.emails) *os << " \"" << e << "\"";
  *os << " ]}";
}

namespace {

struct Case {
  const char* what;
  std::string_view input;
  // Brace order follows VCard's fields: given, family, phones, emails. So {"Anna", "Rossi", ...}
  // means given name Anna, family name Rossi.
  std::vector<VCard> expected;
};

void expectCards(const Case& c) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(parseVCards(c.input), c.expected);
}

TEST(VCard, ReadsNamesPhonesAndAddresses) {
  // In the first case, FN and ORG are ignored and N's prefix "Dott." is dropped.
  const Case cases[] = {
      {"vCard 3 with CRLF and typed parameters",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dott. Anna Rossi\r\nN:Rossi;Anna;;Dott.;\r\n"
       "TEL;TYPE=cell,voice:+39 333 123 4567\r\nEMAIL;TYPE=INTERNET:Anna@Example.it\r\n"
       "ORG:Studio Rossi\r\nEND:VCARD\r\n",
       {{"Anna", "Rossi", {"+39 333 123 4567"}, {"Anna@Example.it"}}}},
      {"groups and lower-case names and parameters",
       "begin:vcard\nversion:3.0\nn:Bianchi;Marco\nitem1.TEL;type=CELL:3331112222\n"
       "item1.X-ABLabel:mobile\nitem2.email;type=INTERNET;type=pref:m@b.it\nend:vcard\n",
       {{"Marco", "Bianchi", {"3331112222"}, {"m@b.it"}}}},
      {"vCard 4 tel URI, quoted parameter and extension",
       "BEGIN:VCARD\nVERSION:4.0\nN:Verdi;Luca;;;\n"
       "TEL;VALUE=uri;TYPE=\"voice,cell\":tel:+39-333-765-4321\n"
       "TEL;VALUE=uri:TEL:+39-02-1234567;ext=89\nEMAIL:mailto:luca@verdi.it\nEND:VCARD\n",
       {{"Luca", "Verdi", {"+39-333-765-4321", "+39-02-1234567"}, {"luca@verdi.it"}}}},
      {"many cards, mixed-case BEGIN and END, only the first N counts",
       "BEGIN:VCARD\nN:Uno;A\nN:Altro;B\nEND:VCARD\nBegin:VCard\nN:Due;B\nTEL:1\nEnd:vCard\n",
       {{"A", "Uno", {}, {}}, {"B", "Due", {"1"}, {}}}},
      {"FN alone names nobody",
       "BEGIN:VCARD\nFN:Pizzeria da Gino\nORG:Gino srl\nTEL:0612345678\nEND:VCARD\n",
       {{"", "", {"0612345678"}, {}}}},
  };
  for (const Case& c : cases) expectCards(c);
}

TEST(VCard, UndoesFoldingEscapesAndEncodings) {
  // In the escape case, splitting at unescaped ";" gives "D\;Amico\, jr." and "Anna\nMaria\\\N".
  // Unescaping then yields "D;Amico, jr." and Anna, a line break, Maria, a backslash and another
  // line break. In the TEL case, the soft break joins "+39=20333=" with "=20123=3D", which decodes
  // to "+39 333 123=".
  const Case cases[] = {
      {"CRLF and LF folds with space or tab",
       "BEGIN:VCARD\r\nN:Ros\r\n si;An\n\tna\r\nTEL:+39 333\r\n  123 4567\r\nEND:VCARD\r\n",
       {{"Anna", "Rossi", {"+39 333 123 4567"}, {}}}},
      {"folded parameter list",
       "BEGIN:VCARD\nTEL;TY\n PE=cell:12\nEND:VCARD\n",
       {{"", "", {"12"}, {}}}},
      {"backslash escapes split only at unescaped separators",
       "BEGIN:VCARD\nN:D\\;Amico\\, jr.;Anna\\nMaria\\\\\\N;;;\nEND:VCARD\n",
       {{"Anna\nMaria\\\n", "D;Amico, jr.", {}, {}}}},
      {"several values of a component join with a space",
       "BEGIN:VCARD\nN:Rossi;Anna,Maria, ;;;\nEND:VCARD\n",
       {{"Anna Maria", "Rossi", {}, {}}}},
      {"quoted-printable UTF-8 with soft breaks",
       "BEGIN:VCARD\r\nVERSION:2.1\r\n"
       "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Nicol=C3=B2;Fran=\r\ncesca;;;\r\n"
       "TEL;CELL;QUOTED-PRINTABLE:+39=20333=\r\n=20123=3D\r\nEND:VCARD\r\n",
       {{"Francesca", "Nicolò", {"+39 333 123="}, {}}}},
      {"a soft break keeps the next line's leading space",
       "BEGIN:VCARD\nN;QUOTED-PRINTABLE:De=\n Luca;Ugo\nEND:VCARD\n",
       {{"Ugo", "De Luca", {}, {}}}},
      {"quoted-printable in another charset",
       "BEGIN:VCARD\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Nicol=F2;Anna\nEND:VCARD\n",
       {{"Anna", "Nicolò", {}, {}}}},
      {"invalid quoted-printable and invalid UTF-8",
       "BEGIN:VCARD\nN;ENCODING=QUOTED-PRINTABLE:A=ZZ=4;B=FF\nEND:VCARD\n",
       {{"B\xEF\xBF\xBD", "A=ZZ=4", {}, {}}}},
  };
  for (const Case& c : cases) expectCards(c);
}

TEST(VCard, SkipsWhatIsMalformedAndKeepsTheRest) {
  // In the invalid quoted-printable case, "=ZZ" and "=4;" stay as written while "=FF" becomes byte
  // 0xFF, which is then replaced by U+FFFD. In the last case, the unbalanced quote leaves the TEL
  // line without a head colon, so it is skipped. The final "=" of the EMAIL line is a soft break
  // with nothing after it, which leaves "x".
  const Case cases[] = {
      {"empty input", "", {}},
      {"lines outside cards and lines without a colon",
       "N:Fuori;Io\nBEGIN:VCARD\nsenza due punti\n:vuoto\nN:Dentro;Io\nEND:VCARD\nTEL:9\n",
       {{"Io", "Dentro", {}, {}}}},
      {"a card cut off by the end of the input",
       "BEGIN:VCARD\nN:Tronco;Io\nTEL:12",
       {{"Io", "Tronco", {"12"}, {}}}},
      {"a card whose END is missing is closed by the next BEGIN",
       "BEGIN:VCARD\nN:Primo;A\nBEGIN:VCARD\nN:Secondo;B\nEND:VCARD\n",
       {{"A", "Primo", {}, {}}, {"B", "Secondo", {}, {}}}},
      {"lone escape, soft break at the end and unbalanced quotes",
       "BEGIN:VCARD\nN:A\\\nTEL;X=\"1:2\nEMAIL;QUOTED-PRINTABLE:x=",
       {{"", "A\\", {}, {"x"}}}},
  };
  for (const Case& c : cases) expectCards(c);
}

}  // namespace
}  // namespace zirta
