// Reads the parts of vCard 3.0 and 4.0 address-book files that name a person: the given and
// family names of N, and the TEL and EMAIL values. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zirta {

struct VCard {
  std::string given, family;
  std::vector<std::string> phones, emails;

  bool operator==(const VCard&) const = default;
};

// Every card of `bytes`, in file order. Lines are unfolded, groups and parameters accepted,
// quoted-printable and backslash escapes decoded, values converted from their CHARSET to UTF-8
// (invalid bytes become U+FFFD). A `tel:` URI gives its number without scheme or parameters.
// Malformed lines are skipped; a card cut off by the end of the input, or by the BEGIN of the
// next card, keeps what it has read. Never fails; work is linear in the input.
std::vector<VCard> parseVCards(std::string_view bytes);

}  // namespace zirta
