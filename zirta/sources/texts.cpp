#include "zirta/sources/texts.h"

#include <charconv>

namespace zirta::texts {

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(pattern.size() + 16 * values.size());
  auto next = values.begin();
  size_t i = 0;
  while (i < pattern.size()) {
    size_t open = pattern.find('{', i);
    size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
    if (close == std::string_view::npos || next == values.end()) {
      out += pattern.substr(i);
      break;
    }
    out += pattern.substr(i, open - i);
    out += *next++;
    i = close + 1;
  }
  return out;
}

std::string realText(double value) {
  // A fixed-notation double of any magnitude fits in 330 characters.
  char buffer[352];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

}  // namespace zirta::texts
