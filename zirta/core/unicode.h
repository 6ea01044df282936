// Unicode operations on UTF-8 text through ICU: root-locale lower-casing, character classes and
// user-perceived characters (grapheme clusters). Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zirta {

// Full Unicode lower-case mapping, independent of the user's locale. Invalid UTF-8 bytes become
// U+FFFD.
std::string lowerCase(std::string_view text);

// Whether `text` is well-formed UTF-8.
bool isValidUTF8(std::string_view text);

// A character with the Unicode Alphabetic property.
bool isLetter(char32_t c);
// A character with a Unicode numeric value: digits of any script, fractions, numeral signs.
bool isNumber(char32_t c);
// A character with the Unicode White_Space property (spaces and line breaks).
bool isWhiteSpace(char32_t c);

// Decodes the code point at `text[i]` and advances `i`; invalid bytes give U+FFFD.
char32_t nextCodePoint(std::string_view text, size_t& i);

// Number of user-perceived characters (an emoji with modifiers counts as one).
size_t graphemeCount(std::string_view text);

// The first `count` user-perceived characters of `text` (all of it when shorter).
std::string firstGraphemes(std::string_view text, size_t count);

// The length in bytes of the longest start of `text` made of whole user-perceived characters
// that holds at most `count` of them and at most `bytes` bytes. Reads only as far as it needs.
size_t graphemePrefix(std::string_view text, size_t count, size_t bytes);

// `text` with every invalid UTF-8 sequence replaced by U+FFFD, for receivers that refuse the
// whole text otherwise (D-Bus, JSON writers).
std::string validUTF8(std::string_view text);

// `text` made safe to print on a terminal or into a log: every control character (C0, DEL, C1;
// line breaks included, since a printed field must not start a line of its own) becomes a space
// and invalid UTF-8 becomes U+FFFD, so outside text can neither forge lines nor send escape
// sequences.
std::string terminalText(std::string_view text);

// Trims characters with the White_Space property from both ends.
std::string_view trimWhiteSpace(std::string_view text);

}  // namespace zirta
