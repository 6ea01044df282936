// The names of every address book of the user: the desktop's vCard folder first, then each
// Thunderbird profile's address books (abook.sqlite, abook-N.sqlite: a vCard per card in its
// "_vCard" property) and Evolution's (contacts.db: a vCard per contact; lists are no people),
// each name only where an earlier book has none. Every card goes through the same vCard reader.
// Built once per home and kept for the life of the process; thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "zirta/core/contacts.h"

namespace zirta {

// A card larger than this is left out, with a problem line.
inline constexpr size_t kMaxCardBytes = size_t{1} << 20;

struct AddressBooks {
  ContactNames names;
  std::vector<std::string> problems;  // books that could not be read, cards left out
};

// The books of `home`, read on the first call for that home; the reference stays valid until the
// process ends.
const AddressBooks& addressBooks(const std::filesystem::path& home);

}  // namespace zirta
