// Reads INI-style key files: Mozilla's profiles.ini and the GLib key files of Evolution's
// account sources ("[Group]" lines, then "key=value" lines; "#" and ";" start comments). Pure
// functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zirta {

struct KeyFileGroup {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;  // in file order

  // The value of the last entry named `key` (a later line overrides an earlier one), or nothing.
  std::optional<std::string> get(std::string_view key) const;
};

// The groups of `text` in file order. Keys and values are trimmed of blanks; GLib's escapes in
// values ("\s", "\n", "\t", "\r", "\\") are undone, any other backslash kept. Lines before the
// first group, lines without "=" and groups without a closing "]" are skipped. A key with a
// locale ("Name[it]") is kept as written. Never fails; linear in the text.
std::vector<KeyFileGroup> parseKeyFile(std::string_view text);

// The first group named `name`, or nothing.
const KeyFileGroup* findGroup(const std::vector<KeyFileGroup>& groups, std::string_view name);

}  // namespace zirta
