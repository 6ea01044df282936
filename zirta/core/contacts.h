// Names from the user's address book: a map from normalised handles (phone keys and lower-cased
// e-mail addresses) to display names, read from the vCard files under
// ~/.local/share/contacts/. All functions are thread-safe; contactNames builds its map once per
// home and never frees it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zirta {

// Normalised handle → display name.
using ContactNames = std::unordered_map<std::string, std::string>;

// The last 9 characters of `text` that are Unicode numbers, as written, in order (all of them
// when fewer; empty when none). "+39 333 123 4567" and "3331234567" give the same key.
std::string phoneKey(std::string_view text);

// Every card of every *.vcf file under home/.local/share/contacts/ (nested folders included),
// files in sorted path order and cards in file order; a later card replaces an earlier one under
// the same key. Cards without given and family name are skipped; files that cannot be read are
// skipped silently. Empty when the folder is missing.
ContactNames readAddressBook(const std::filesystem::path& home);

// The address book is readable: its folder exists.
bool contactsAuthorised(const std::filesystem::path& home);

// Asks for access to the address book. There is no permission to grant on this platform, so the
// answer is always no.
bool requestContacts();

// The address book of `home`, read on the first call for that home and kept, unchanged, for the
// life of the process; concurrent first callers wait for the one that reads. Empty when access
// is neither authorised nor granted. The reference stays valid until the process ends.
const ContactNames& contactNames(const std::filesystem::path& home);

// The name for `handle`: an address (it contains "@") is looked up lower-cased, anything else
// by its phone key. The handle itself, unchanged, when no contact matches.
std::string displayName(std::string_view handle, const ContactNames& names);

}  // namespace zirta
