// Small text forms shared by every report: one-line excerpts, lists joined with a separator and
// numbers written for SQL and reports. Pure functions; thread-safe.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zirta {

// One-line excerpt of at most `limit` user-perceived characters, ending in "…" when cut.
std::string shortText(std::string_view text, size_t limit = 70);

// The items in order with `separator` between each two.
std::string join(std::span<const std::string> items, std::string_view separator);

// The shortest decimal, without exponent, that reads back as exactly `value`: 12.5, 800000000.
std::string decimal(double value);

}  // namespace zirta
