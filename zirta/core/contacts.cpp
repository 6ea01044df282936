/*
 * Builds the map from contact handles to names. It walks the vCard files under the home's contacts
 * folder, parses each with parseVCards and registers every phone and e-mail of each named card.
 * phoneKey reduces phone numbers to their last nine number characters, so numbers formatted
 * differently meet under one key, and displayName applies the same normalisation when it looks a
 * handle up. contactNames caches one map per home behind a single mutex and hands out references
 * into maps that are never freed.
 */
#include "zirta/core/contacts.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "zirta/core/unicode.h"
#include "zirta/core/vcard.h"
#include "zirta/platform/files.h"

namespace zirta {

namespace {

// Nine number characters: both "+39 333 123 4567" and "333 123 4567" keep 331234567, so a country
// prefix does not split one contact across two keys.
constexpr size_t kPhoneKeyLength = 9;

std::filesystem::path contactsFolder(const std::filesystem::path& home) {
  return home / ".local" / "share" / "contacts";
}

bool hasVCardExtension(const std::filesystem::path& path) {
  return lowerCase(path.extension().string()) == ".vcf";
}

// The *.vcf files under `folder`, sorted. A folder that cannot be walked further ends the
// listing with what was found so far.
std::vector<std::filesystem::path> vcardFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(
      folder, std::filesystem::directory_options::skip_permission_denied, ec);
  for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    // typeError absorbs failures such as a dangling symlink, which then counts as not a regular
    // file and is left out.
    if (it->is_regular_file(typeError) && hasVCardExtension(it->path())) {
      files.push_back(it->path());
    }
  }
  // Sorting fixes the order in which addCard overwrites keys, so a/z.vcf is always read before
  // b.vcf.
  std::sort(files.begin(), files.end());
  return files;
}

void addCard(const VCard& card, ContactNames& names) {
  std::string name = card.given;
  // The space is added only when both parts exist, so a card with just "Anna" stays "Anna".
  if (!name.empty() && !card.family.empty()) name += ' ';
  name += card.family;
  // A card with neither a given nor a family name adds nothing, even if it has phones or e-mails.
  if (name.empty()) return;
  for (const std::string& phone : card.phones) {
    // A phone without any number character gives an empty key and is skipped; plain assignment
    // means the last card read wins a shared key.
    if (std::string key = phoneKey(phone); !key.empty()) names[key] = name;
  }
  for (const std::string& email : card.emails) {
    if (std::string key = lowerCase(email); !key.empty()) names[key] = name;
  }
}

}  // namespace

std::string phoneKey(std::string_view text) {
  // Byte ranges of the number characters, so that each is kept exactly as written.
  std::vector<std::pair<size_t, size_t>> numbers;
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    // nextCodePoint moves i past the code point it returns, so start to i spans exactly that
    // character's bytes.
    if (isNumber(nextCodePoint(text, i))) numbers.emplace_back(start, i);
  }
  std::string key;
  // With 12 number characters, first is 3 and the last nine are kept; with 6, first is 0 and all
  // six are kept.
  size_t first = numbers.size() > kPhoneKeyLength ? numbers.size() - kPhoneKeyLength : 0;
  for (size_t n = first; n < numbers.size(); ++n) {
    key.append(text.substr(numbers[n].first, numbers[n].second - numbers[n].first));
  }
  return key;
}

ContactNames readAddressBook(const std::filesystem::path& home) {
  ContactNames names;
  for (const std::filesystem::path& file : vcardFiles(contactsFolder(home))) {
    std::optional<std::string> bytes = platform::readFile(file);
    if (!bytes) continue;
    for (const VCard& card : parseVCards(*bytes)) addCard(card, names);
  }
  return names;
}

bool contactsAuthorised(const std::filesystem::path& home) {
  std::error_code ec;
  return std::filesystem::is_directory(contactsFolder(home), ec);
}

bool requestContacts() { return false; }

const ContactNames& contactNames(const std::filesystem::path& home) {
  // Never destroyed, so references handed out stay valid even while the process exits.
  static std::mutex* mutex = new std::mutex;
  static auto* byHome = new std::map<std::filesystem::path, std::unique_ptr<ContactNames>>;
  std::lock_guard<std::mutex> lock(*mutex);
  // operator[] inserts an empty pointer on the first call for a home; it is filled below while the
  // lock is still held, so concurrent first callers wait and then share the same map.
  std::unique_ptr<ContactNames>& names = (*byHome)[home];
  if (!names) {
    names = std::make_unique<ContactNames>();
    // requestContacts is asked only when the folder is missing; a home read without access keeps
    // its empty map for the life of the process.
    if (contactsAuthorised(home) || requestContacts()) *names = readAddressBook(home);
  }
  return *names;
}

std::string displayName(std::string_view handle, const ContactNames& names) {
  std::string key =
      handle.find('@') != std::string_view::npos ? lowerCase(handle) : phoneKey(handle);
  auto found = names.find(key);
  return found != names.end() ? found->second : std::string(handle);
}

}  // namespace zirta
