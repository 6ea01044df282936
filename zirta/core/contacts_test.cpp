/*
 * Exercises the address book on temporary homes. It covers phoneKey on mixed formats and non-Latin
 * digits, and readAddressBook over nested folders, wrong extensions, a dangling link, byte-order
 * marks and duplicate keys. It also covers displayName's two lookup paths and contactNames'
 * once-per-home cache under concurrent callers. Cards are built by card() as CRLF-terminated vCard
 * 3.0 text.
 */
#include "zirta/core/contacts.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "testing/temp_home.h"

namespace zirta {
namespace {

using testing::TempHome;

const char kBook[] = ".local/share/contacts/";

// n is the raw N value (family;given;...); props holds the lines between it and END, each already
// ending in CRLF.
std::string card(std::string_view n, std::string_view props) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + std::string(n) + "\r\n" + std::string(props) +
         "END:VCARD\r\n";
}

TEST(Contacts, PhoneKeyKeepsTheLastNineNumbers) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"+39 333 123 4567", "331234567"},
      {"3331234567", "331234567"},
      {"0039 (333) 123-4567", "331234567"},
      {"02 1234", "021234"},
      {"Amazon", ""},
      {"", ""},
      {"+39 ٣٣٣ ١٢٣ ٤٥٦٧", "٣٣١٢٣٤٥٦٧"},  // Arabic-Indic digits stay as written
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(phoneKey(c.text), c.expected);
  }
}

TEST(Contacts, AddressBookNamesEveryHandleOfEveryCard) {
  TempHome home;
  // Marco's grouped item1.TEL still counts and 02 5555 0001 keeps 255550001; the ";;;;" card has
  // no name, so its phone is dropped.
  home.write(std::string(kBook) + "a.vcf",
             card(";Anna;;;", "TEL;TYPE=cell:+39 333 123 4567\r\nEMAIL:Anna@Example.IT\r\n") +
                 card("Rossi;Marco;;;", "item1.TEL:02 5555 0001\r\n") +
                 card(";;;;", "ORG:Pizzeria\r\nTEL:06 999 0000\r\n"));
  // The upper-case .VCF extension inside nested folders is still read, because the extension is
  // compared lower-cased.
  home.write(std::string(kBook) + "sync/account/b.VCF",
             card("Verdi;Luca", "TEL;VALUE=uri:tel:+39-347-000-1111\r\n"));
  // notes.txt holds a valid card, but its extension is wrong, so 111222333 must not appear.
  home.write(std::string(kBook) + "notes.txt", card("Nascosto;Io", "TEL:111222333\r\n"));
  // A dangling link named like a vCard file is not a regular file and adds nothing.
  std::filesystem::create_symlink(home.path() / "missing", home.path() / kBook / "z.vcf");

  const ContactNames expected = {
      {"331234567", "Anna"},
      {"anna@example.it", "Anna"},
      {"255550001", "Marco Rossi"},
      {"470001111", "Luca Verdi"},
  };
  EXPECT_EQ(readAddressBook(home.path()), expected);
}

TEST(Contacts, LaterContactWinsAcrossCardsAndFiles) {
  TempHome home;
  // Both cards of b.vcf reduce to 331234567; Secondo comes later in the file and so wins.
  home.write(std::string(kBook) + "b.vcf", card("Primo;Uno", "TEL:3331234567\r\nTEL:111\r\n") +
                                               card("Secondo;Due", "TEL:+39 333 1234567\r\n"));
  home.write(std::string(kBook) + "a/z.vcf", card("Zero;Prima", "TEL:111\r\nTEL:222\r\n"));
  const ContactNames names = readAddressBook(home.path());
  EXPECT_EQ(names.at("331234567"), "Due Secondo");
  EXPECT_EQ(names.at("111"), "Uno Primo");  // a/z.vcf sorts before b.vcf
  // 222 appears only in a/z.vcf, so reading that file first does not affect it.
  EXPECT_EQ(names.at("222"), "Prima Zero");
}

// `text` in UTF-16 with its byte-order mark first, as phones export address books.
std::string utf16WithMark(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  for (char16_t unit : u"\uFEFF" + std::u16string(text)) {
    // Each unit, starting with the U+FEFF mark, becomes two bytes ordered by bigEndian, so the
    // expected map requires the reader to recognise both byte orders from the mark.
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

TEST(Contacts, AddressBookReadsFilesWithAByteOrderMark) {
  const std::u16string book =
      u"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Nicolò;Zoë;;;\r\nTEL:3331234567\r\nEND:VCARD\r\n"
      u"BEGIN:VCARD\r\nN:Bianchi;Marco;;;\r\nEMAIL:marco@example.it\r\nEND:VCARD\r\n";
  const ContactNames expected = {
      {"331234567", "Zoë Nicolò"},
      {"marco@example.it", "Marco Bianchi"},
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + card("Nicolò;Zoë;;;", "TEL:3331234567\r\n") +
                                  card("Bianchi;Marco;;;", "EMAIL:marco@example.it\r\n")},
      {"UTF-16 little-endian", utf16WithMark(book, false)},
      {"UTF-16 big-endian", utf16WithMark(book, true)},
  };
  // The UTF-8 case carries the same two cards as book, so all three encodings must yield one and
  // the same map.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    home.write(std::string(kBook) + "rubrica.vcf", c.bytes);
    EXPECT_EQ(readAddressBook(home.path()), expected);
  }
}

TEST(Contacts, DisplayNameFindsTheContactOrKeepsTheHandle) {
  const ContactNames names = {{"331234567", "Anna Rossi"}, {"anna@example.it", "Anna Rossi"}};
  const struct {
    const char* handle;
    const char* expected;
  } cases[] = {
      {"+393331234567", "Anna Rossi"},
      {"333 123 4567", "Anna Rossi"},
      {"ANNA@Example.IT", "Anna Rossi"},
      {"anna@example.com", "anna@example.com"},
      {"+39 (347) 000-1111", "+39 (347) 000-1111"},
      {"Amazon", "Amazon"},
      {"", ""},
  };
  // "+393331234567" and "333 123 4567" both reduce to 331234567; the .com address still differs
  // after lower-casing; "+39 (347) 000-1111" gives 470001111, which is not in names.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    EXPECT_EQ(displayName(c.handle, names), c.expected);
  }
}

TEST(Contacts, NamesAreEmptyWithoutAnAddressBook) {
  TempHome home;
  EXPECT_FALSE(contactsAuthorised(home.path()));
  EXPECT_FALSE(requestContacts());
  // With no folder and requestContacts refusing, the cached map for this home stays empty.
  EXPECT_TRUE(contactNames(home.path()).empty());
}

TEST(Contacts, NamesAreReadOnceAndSharedByConcurrentReaders) {
  TempHome home;
  home.write(std::string(kBook) + "a.vcf", card("Rossi;Anna", "TEL:3331234567\r\n"));
  EXPECT_TRUE(contactsAuthorised(home.path()));

  std::vector<const ContactNames*> seen(4);
  std::vector<std::thread> readers;
  // Four threads may race on the first call for this home; every one of them must receive the same
  // map address.
  for (auto& s : seen) readers.emplace_back([&s, &home] { s = &contactNames(home.path()); });
  for (auto& r : readers) r.join();
  for (const ContactNames* s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_EQ(displayName("+39 333 123 4567", *seen[0]), "Anna Rossi");

  // A card written after the first read is not seen: the cached map keeps Anna, even though Marco
  // now has the same number.
  home.write(std::string(kBook) + "b.vcf", card("Bianchi;Marco", "TEL:3331234567\r\n"));
  EXPECT_EQ(&contactNames(home.path()), seen[0]);
  EXPECT_EQ(displayName("3331234567", contactNames(home.path())), "Anna Rossi");
}

}  // namespace
}  // namespace zirta
