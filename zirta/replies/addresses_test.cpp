/*
 * Checks the address builders against tables of inputs and expected outputs, with a SCOPED_TRACE
 * per case so that a failure names its input. The cases fix the edge behaviour: handles without
 * digits, non-ASCII text, nine-character handles counted as characters, and Mail links that are
 * malformed, cut short or not UTF-8 once decoded.
 */
#include "zirta/replies/addresses.h"

#include <gtest/gtest.h>

namespace zirta {
namespace {

// The third case shows that even '-', '_', '.', '~' and a newline are escaped in the text, which
// keeps only letters and digits.
TEST(Addresses, WhatsAppChatKeepsTheDigitsAndEncodesAllButLettersAndDigits) {
  const struct {
    const char* handle;
    const char* text;
    const char* address;
  } cases[] = {
      {"+39 333-123 4567", "", "whatsapp://send?phone=393331234567"},
      {"393331234567@s.whatsapp.net", "Ciao, è ok!",
       "whatsapp://send?phone=393331234567&text=Ciao%2C%20%C3%A8%20ok%21"},
      {"39333", "a-b_c.d~e&f=g+h\n",
       "whatsapp://send?phone=39333&text=a%2Db%5Fc%2Ed%7Ee%26f%3Dg%2Bh%0A"},
      {"nessun numero", "x", "whatsapp://send?phone=&text=x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    EXPECT_EQ(whatsAppChatAddress(c.handle, c.text), c.address);
  }
}

// The count is of characters: "3331234è5" is ten bytes but nine characters, so it gets the prefix.
TEST(Addresses, OnlyNineCharacterNumbersGetTheCountryCode) {
  const struct {
    const char* handle;
    const char* participant;
  } cases[] = {
      {"333123456", "+39333123456"}, {"3331234567", "3331234567"},
      {"+39333123", "+39+39333123"},  // nine characters, whatever they are
      {"a@b.it.xx", "a@b.it.xx"},    {"", ""},
      {"3331234è5", "+393331234è5"},  // characters, not bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    EXPECT_EQ(withCountryCode(c.handle), c.participant);
  }
}

// '@', space and '/' fall outside the host set and are escaped, while '+' and '.' stay as they
// are.
TEST(Addresses, IMessageAddressEncodesTheHandleAsAHost) {
  const struct {
    const char* handle;
    const char* address;
  } cases[] = {
      {"+393331234567", "imessage://+393331234567"},
      {"anna.rossi@example.com", "imessage://anna.rossi%40example.com"},
      {"Anna Rossi/è", "imessage://Anna%20Rossi%2F%C3%A8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    EXPECT_EQ(iMessageAddress(c.handle), c.address);
  }
}

// The last three cases show that each decoding failure gives an empty identifier, never a partial
// one.
TEST(Addresses, MailIdentifierComesDecodedOutOfTheLink) {
  const struct {
    const char* link;
    const char* id;
  } cases[] = {
      {"message://%3Cnew%2E1%40example%2Ecom%3E", "new.1@example.com"},
      {"message://<<abc@x>>", "abc@x"},
      {"message://message://%3Ca%3Cb%3E", "a<b"},
      {"message://%3C%22q%22%27%3E", "\"q\"'"},
      {"message://%3C%3E", ""},
      {"message://", ""},
      {"", ""},
      {"message://%3Cabc%ZZ%3E", ""},  // a malformed escape
      {"message://%3Cabc%3", ""},      // a cut escape
      {"message://%3C%C3%28%3E", ""},  // not UTF-8 once decoded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(mailMessageIdentifier(c.link), c.id);
  }
}

}  // namespace
}  // namespace zirta
