#include "zirta/core/text_rules.h"

#include "zirta/core/unicode.h"

namespace zirta {

namespace {

// The phrase tables are ASCII. Full lower-casing maps only two non-ASCII characters to ASCII
// letters (U+0130 and the Kelvin sign U+212A); without them, folding the ASCII letters alone finds
// exactly the same phrases as the full mapping, without ICU's cost.
std::string lowerForASCIIPhrases(std::string_view text) {
  if (text.find("\xC4\xB0") != std::string_view::npos ||
      text.find("\xE2\x84\xAA") != std::string_view::npos) {
    return lowerCase(text);
  }
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Longer than the longest closing phrase, in code points.
constexpr size_t kClosingWindow = 24;

bool containsAny(std::string_view text, auto const& phrases) {
  for (std::string_view p : phrases) {
    if (text.find(p) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool asksSomethingLowered(std::string_view lowered) {
  return lowered.find('?') != std::string_view::npos || containsAny(lowered, kAskPhrases);
}

bool asksSomething(std::string_view text) {
  // "?" is unchanged by lower-casing: a question mark answers without the copy.
  if (text.find('?') != std::string_view::npos) return true;
  return containsAny(lowerForASCIIPhrases(text), kAskPhrases);
}

bool closesConversation(std::string_view text) {
  if (text.find('?') != std::string_view::npos) return false;
  // Lower-casing keeps every character's class (letter, number, white space), so the walk runs
  // on the original text and only a short window from the first letter is lower-cased.
  std::string_view t = trimWhiteSpace(text);
  size_t i = 0;
  size_t firstLetter = std::string_view::npos;
  bool metLetterOrNumber = false;
  while (i < t.size()) {
    size_t start = i;
    char32_t c = nextCodePoint(t, i);
    bool letter = isLetter(c);
    if (letter || isNumber(c)) metLetterOrNumber = true;
    if (letter) {
      firstLetter = start;
      break;
    }
  }
  if (!metLetterOrNumber) return true;
  if (firstLetter == std::string_view::npos) return false;
  size_t end = firstLetter;
  for (size_t n = 0; n < kClosingWindow && end < t.size(); ++n) nextCodePoint(t, end);
  std::string rest = lowerCase(t.substr(firstLetter, end - firstLetter));
  for (std::string_view p : kClosingStarts) {
    if (std::string_view(rest).starts_with(p)) return true;
  }
  return false;
}

bool looksLikeService(std::string_view who, std::string_view text) {
  if (who.starts_with('+') || who.find('@') != std::string_view::npos) {
    if (containsAny(lowerForASCIIPhrases(text), kServicePhrases)) return true;
  }
  return lowerCase(who).find("hotline") != std::string::npos;
}

bool looksAutomated(std::string_view handle) {
  if (handle.find('@') != std::string_view::npos) return false;
  size_t numbers = 0;
  bool letter = false;
  for (size_t i = 0; i < handle.size();) {
    char32_t c = nextCodePoint(handle, i);
    if (isNumber(c)) ++numbers;
    if (isLetter(c)) letter = true;
  }
  return numbers < 7 || letter;
}

std::string clean(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t c = nextCodePoint(text, i);
    bool mark = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    if (!mark) out.append(text.substr(start, i - start));
  }
  size_t b = out.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = out.find_last_not_of(" \t");
  return out.substr(b, e - b + 1);
}

}  // namespace zirta
