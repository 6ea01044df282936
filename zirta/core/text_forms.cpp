/*
 * Builds the short display forms: one-line excerpts, texts cut to grapheme and byte bounds with a
 * trailing ellipsis, joined lists and fixed-notation decimals, counting characters through the
 * unicode helpers.
 */
#include "zirta/core/text_forms.h"

#include <algorithm>
#include <charconv>

#include "zirta/core/unicode.h"

namespace zirta {

std::string shortText(std::string_view text, size_t limit) {
  std::string line(text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  if (graphemeCount(line) <= limit) return line;
  // Keeps limit-1 graphemes so the ellipsis makes limit: "abcdef" at 4 gives "abc…".
  return firstGraphemes(line, limit == 0 ? 0 : limit - 1) + "…";
}

std::string boundedText(std::string_view text, size_t graphemes, size_t bytes) {
  constexpr std::string_view kEllipsis = "…";
  // Each grapheme takes at least one byte, so a byte count within both bounds needs no grapheme
  // walk.
  if (text.size() <= graphemes && text.size() <= bytes) return std::string(text);
  if (graphemePrefix(text, graphemes, bytes) == text.size()) return std::string(text);
  if (graphemes == 0 || bytes < kEllipsis.size()) return {};
  // One grapheme and the three bytes of "…" are kept free for the ellipsis.
  size_t end = graphemePrefix(text, graphemes - 1, bytes - kEllipsis.size());
  if (end == 0 && graphemes > 1) {
    // One character of endless combining marks: keep whole code points.
    end = std::min(text.size(), bytes - kEllipsis.size());
    // Backs off continuation bytes (10xxxxxx) so the cut lands at a code point start. With
    // graphemes at 1, end 0 is the intended result, "…" alone.
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
      --end;
  }
  return std::string(text.substr(0, end)) + std::string(kEllipsis);
}

std::string join(std::span<const std::string> items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

std::string decimal(double value) {
  // A fixed-notation double of any magnitude fits in 330 characters.
  char buffer[352];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

}  // namespace zirta
