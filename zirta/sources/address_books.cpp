/*
 * Collects contact names from every address book of a home: the names contactNames gives, then
 * each Thunderbird profile's abook files, then Evolution's contacts.db files. Each book is read
 * through Database with a query that turns oversized cards into NULLs, which are counted into one
 * problem line per book. Books are merged with try_emplace, so a key keeps the name of the first
 * book that gives it. addressBooks builds this once per home under a mutex and keeps the result in
 * heap objects that are never freed.
 */
#include "zirta/sources/address_books.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "zirta/core/unicode.h"
#include "zirta/core/vcard.h"
#include "zirta/platform/home.h"
#include "zirta/sources/database.h"
#include "zirta/sources/texts.h"
#include "zirta/sources/thunderbird_profiles.h"

namespace zirta {

namespace texts = source_texts;

namespace {

// The CASE yields NULL for a value longer than 1048576 (kMaxCardBytes), so str returns nothing and
// readBook counts the card instead of parsing it.
constexpr const char* kThunderbirdCards =
    "SELECT CASE WHEN length(value) <= 1048576 THEN value END FROM properties WHERE name = "
    "'_vCard'";
// IFNULL treats a missing is_list as 0, so only rows marked as lists are left out.
constexpr const char* kEvolutionCards =
    "SELECT CASE WHEN length(vcard) <= 1048576 THEN vcard END FROM \"folder_id\" WHERE "
    "IFNULL(is_list, 0) = 0";

// Adds the names of a card where no earlier book named the key.
void addCard(const VCard& card, ContactNames& names) {
  // A space is added only when both parts are present: given "Luca" and family "Verdi" give "Luca
  // Verdi", family alone gives "Verdi".
  std::string name = card.given;
  if (!name.empty() && !card.family.empty()) name += ' ';
  name += card.family;
  if (name.empty()) return;
  for (const std::string& phone : card.phones) {
    // try_emplace keeps the first name for a key; keys that phoneKey reduces to empty are skipped.
    if (std::string key = phoneKey(phone); !key.empty()) names.try_emplace(key, name);
  }
  for (const std::string& email : card.emails) {
    if (std::string key = lowerCase(email); !key.empty()) names.try_emplace(key, name);
  }
}

// The cards of one book, read with `sql`; too large ones are counted in a problem line.
void readBook(const std::filesystem::path& path, const char* sql, const char* application,
              AddressBooks& books) {
  // A book that cannot be opened leaves its line in books.problems and is skipped.
  std::optional<Database> db = Database::open(path, books.problems);
  if (!db) return;
  // Each application's own cards: a later card of the same book wins, as in the vCard folder.
  ContactNames own;
  int64_t skipped = 0;
  db->query(sql, books.problems, [&](sqlite3_stmt* row) {
    std::optional<std::string> text = str(row, 0);
    if (!text) {
      ++skipped;
      return;
    }
    for (const VCard& card : parseVCards(*text)) {
      ContactNames one;
      addCard(card, one);
      // Within a card the first name per key wins, but assignment here lets a later card of the
      // same book replace an earlier one.
      for (auto& [key, name] : one) own[key] = name;
    }
  });
  // try_emplace again: names from earlier books, and those contactNames seeded, are never
  // replaced.
  for (auto& [key, name] : own) books.names.try_emplace(key, name);
  if (skipped > 0) {
    books.problems.push_back(
        texts::fill(texts::kCardsTooLarge, {application, std::to_string(skipped), path.string()}));
  }
}

std::vector<std::filesystem::path> thunderbirdBooks(const std::filesystem::path& home,
                                                    std::vector<std::string>& problems) {
  std::vector<std::filesystem::path> books;
  for (const std::filesystem::path& root : thunderbirdRoots(home)) {
    for (const ThunderbirdProfile& profile : thunderbirdProfiles(root, home, problems)) {
      std::vector<std::filesystem::path> here;
      std::error_code ec;
      // The error_code overloads turn an unreadable folder into no books; iteration stops at the
      // first error.
      for (std::filesystem::directory_iterator it(profile.folder, ec), end; !ec && it != end;
           it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == "abook.sqlite" || (name.starts_with("abook-") && name.ends_with(".sqlite"))) {
          here.push_back(it->path());
        }
      }
      // Sorting fixes the order, and so which name wins. Because '-' sorts before '.',
      // "abook-1.sqlite" comes before "abook.sqlite".
      std::sort(here.begin(), here.end());
      books.insert(books.end(), here.begin(), here.end());
    }
  }
  return books;
}

std::vector<std::filesystem::path> evolutionBooks(const std::filesystem::path& home) {
  // The Evolution folder sits beside this application's own data folder, under its parent.
  const std::filesystem::path folder =
      platform::ownPlaces(home).data.parent_path() / "evolution/addressbook";
  std::vector<std::filesystem::path> books;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::filesystem::path book = it->path() / "contacts.db";
    std::error_code exists;
    // Subfolders without a contacts.db are skipped; an error while checking counts as absent.
    if (std::filesystem::exists(book, exists)) books.push_back(book);
  }
  // The system book first, then the others in name order.
  std::sort(books.begin(), books.end(), [](const auto& a, const auto& b) {
    const bool as = a.parent_path().filename() == "system";
    const bool bs = b.parent_path().filename() == "system";
    // When only one is "system" it goes first; otherwise plain path order decides.
    return as != bs ? as : a < b;
  });
  return books;
}

AddressBooks readBooks(const std::filesystem::path& home) {
  AddressBooks books;
  // Seeded first, so these names take precedence over every database book.
  books.names = contactNames(home);
  // Problems with profiles.ini itself are the Thunderbird source's to report.
  std::vector<std::string> profileProblems;
  for (const auto& book : thunderbirdBooks(home, profileProblems)) {
    readBook(book, kThunderbirdCards, "Thunderbird", books);
  }
  for (const auto& book : evolutionBooks(home)) readBook(book, kEvolutionCards, "Evolution", books);
  return books;
}

}  // namespace

// The lock is held through the whole read, so a first call for any home blocks every other caller
// until it finishes.
const AddressBooks& addressBooks(const std::filesystem::path& home) {
  // Never destroyed, so references handed out stay valid even while the process exits.
  static std::mutex* mutex = new std::mutex;
  static auto* byHome = new std::map<std::filesystem::path, std::unique_ptr<AddressBooks>>;
  std::lock_guard<std::mutex> lock(*mutex);
  std::unique_ptr<AddressBooks>& books = (*byHome)[home];
  if (!books) books = std::make_unique<AddressBooks>(readBooks(home));
  return *books;
}

}  // namespace zirta
