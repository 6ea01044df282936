/*
 * Copies the pattern and replaces each brace-delimited place, name and braces included, with the
 * next value. Once the values run out or no closing brace follows, the rest is copied unchanged.
 */
#include "zirta/core/text_pattern.h"

namespace zirta {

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

}  // namespace zirta
