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

// Bounds for text that comes from outside before it becomes a name, a key or a shown text: a
// name, a subject or a handle (a few hundred characters), and a message's text.
inline constexpr size_t kNameGraphemes = 200;
inline constexpr size_t kNameBytes = 1024;
inline constexpr size_t kTextGraphemes = 4000;
inline constexpr size_t kTextBytes = 16384;

// `text` unchanged when it holds at most `graphemes` user-perceived characters and `bytes`
// bytes; otherwise cut at a character boundary so that, with "…" after it, it holds no more.
// A single character longer than the bound in bytes is cut between code points.
std::string boundedText(std::string_view text, size_t graphemes = kNameGraphemes,
                        size_t bytes = kNameBytes);

// The items in order with `separator` between each two.
std::string join(std::span<const std::string> items, std::string_view separator);

// The shortest decimal, without exponent, that reads back as exactly `value`: 12.5, 800000000.
std::string decimal(double value);

}  // namespace zirta
