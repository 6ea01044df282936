/*
 * Builds fixture homes holding a desktop vCard, a Thunderbird profile and Evolution contacts, then
 * checks which book's name wins for a shared key, the phone-number key, the leaving out of an
 * oversized card and of a contact list, the problem lines, and that a second call returns the same
 * object.
 */
#include "zirta/sources/address_books.h"

#include <gtest/gtest.h>

#include "testing/evolution_account.h"
#include "testing/fixture_home.h"
#include "testing/thunderbird_profile.h"

namespace zirta {
namespace {

// N carries family then given; `extra` lines go just before END:VCARD, each ending in CRLF.
std::string card(const std::string& family, const std::string& given, const std::string& email,
                 const std::string& extra = "") {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + family + ";" + given + ";;;\r\nEMAIL:" + email +
         "\r\n" + extra + "END:VCARD\r\n";
}

TEST(AddressBooks, TheDesktopBookComesFirstThenThunderbirdThenEvolution) {
  testing::FixtureHome home;
  home.write(".local/share/contacts/rubrica.vcf", card("Verdi", "Luca", "luca@example.org"));
  {
    testing::ThunderbirdProfile profile(home.path());
    profile.addCard(card("Verdini", "Luca", "Luca@Example.org"));
    profile.addCard(card("Neri", "Sara", "sara@example.org", "TEL:+39 333 123 4567\r\n"));
    // 2 << 20 is 2097152 bytes of note, over the 1048576 limit, so this card is dropped and
    // counted.
    profile.addCard(card("Grande", "Troppo", "grande@example.org",
                         "NOTE:" + std::string(2 << 20, 'x') + "\r\n"));
  }
  testing::addEvolutionContact(home.path(), card("Bianchi", "Sara", "sara@example.org"));
  testing::addEvolutionContact(home.path(), card("Gialli", "Paolo", "paolo@example.org"));
  // The trailing true marks a list, which the Evolution query excludes; paolo still gets Gialli's
  // name.
  testing::addEvolutionContact(
      home.path(),
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Amici;;;;\r\nFN:Amici\r\nX-EVOLUTION-LIST:TRUE\r\n"
      "EMAIL:Paolo Gialli <paolo@example.org>\r\nEND:VCARD\r\n",
      true);

  const AddressBooks& books = addressBooks(home.path());
  // The desktop's "Luca Verdi" beats Thunderbird's "Verdini" even though the address differs in
  // case.
  EXPECT_EQ(books.names.at("luca@example.org"), "Luca Verdi");
  EXPECT_EQ(books.names.at("sara@example.org"), "Sara Neri");
  // The digits of +39 333 123 4567 end in 331234567, the last nine.
  EXPECT_EQ(books.names.at("331234567"), "Sara Neri");
  EXPECT_EQ(books.names.at("paolo@example.org"), "Paolo Gialli");
  EXPECT_FALSE(books.names.contains("grande@example.org"));
  EXPECT_EQ(books.problems,
            std::vector<std::string>{
                "Thunderbird: 1 schede della rubrica più grandi di 1 MB lasciate fuori (" +
                (home.path() / ".thunderbird/orlea.default/abook.sqlite").string() + ")"});
  // Built once for the home.
  EXPECT_EQ(&addressBooks(home.path()), &books);
}

TEST(AddressBooks, ADamagedBookGivesItsLineAndTheOthersAreRead) {
  testing::FixtureHome home;
  {
    testing::ThunderbirdProfile profile(home.path());
    profile.addCard(card("Neri", "Sara", "sara@example.org"));
  }
  // 4096 bytes that are not an SQLite file stand in the system book's place.
  home.write(".local/share/evolution/addressbook/system/contacts.db", std::string(4096, 'z'));
  const AddressBooks& books = addressBooks(home.path());
  EXPECT_EQ(books.names.at("sara@example.org"), "Sara Neri");
  EXPECT_EQ(books.problems, std::vector<std::string>{"contacts.db: non è un database"});
}

}  // namespace
}  // namespace zirta
