// KDE's configuration files (KConfig's INI form: "[Group]" headers, "key=value" entries), read and
// edited one key at a time with every other byte of the file kept, as another program's file
// must be; and KConfig's comma form of a date and time. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zirta::platform {

// The value of the first entry `key` (spaces and tabs around the key and the value ignored) in
// `group` of the file `text`: the lines after the header "[group]" up to the next header.
// Nothing when the group or the key is missing.
std::optional<std::string> kconfigValue(std::string_view text, std::string_view group,
                                        std::string_view key);

// `text` with `key` of `group` set to `value`, or removed when `value` is nothing. Every entry
// `key` of that group is replaced by one "key=value" line (or removed); a key missing is added
// right under the group's header, a group missing is appended at the end; a group whose only
// lines were the removed entries goes too (with the blank line before it when it ends the file,
// as it was appended). Every other line, comment, blank and byte stays as it was, even in a file
// KConfig itself would not fully read.
std::string withKConfigValue(std::string_view text, std::string_view group, std::string_view key,
                             std::optional<std::string_view> value);

// `seconds` since 1970 as KConfig writes a date and time: "Y,M,D,h,m,s" in local time with no
// leading zeros ("2026,1,5,19,0,0").
std::string kconfigDateTime(double seconds);

// The moment that such a text names, in seconds since 1970; nothing for any other form (KConfig
// ignores an ISO date there too).
std::optional<double> kconfigDateTimeSeconds(std::string_view text);

}  // namespace zirta::platform
