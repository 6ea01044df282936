#include "zirta/core/text_forms.h"

#include <algorithm>
#include <charconv>

#include "zirta/core/unicode.h"

namespace zirta {

std::string shortText(std::string_view text, size_t limit) {
  std::string line(text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  if (graphemeCount(line) <= limit) return line;
  return firstGraphemes(line, limit == 0 ? 0 : limit - 1) + "…";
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
