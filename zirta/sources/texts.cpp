#include "zirta/sources/texts.h"

#include <charconv>

namespace zirta::texts {

std::string realText(double value) {
  // A fixed-notation double of any magnitude fits in 330 characters.
  char buffer[352];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

}  // namespace zirta::texts
