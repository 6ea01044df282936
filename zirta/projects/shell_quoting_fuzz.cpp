// Feeds arbitrary text (a star's name, a deploy's log: outside words) to the quoting that puts it
// into the scripts we hand to a terminal: the result must be one shell word that a POSIX shell
// reads back as exactly the text, nothing of it ever outside quotes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zirta/projects/ask_claude.h"

namespace {

// The text a POSIX shell gives for `word` made only of single-quoted runs joined by \' ; aborts
// on anything else, which would reach the shell unquoted.
std::string readBack(std::string_view word) {
  std::string out;
  size_t i = 0;
  while (i < word.size()) {
    if (word[i] == '\'') {
      const size_t end = word.find('\'', i + 1);
      if (end == std::string_view::npos) std::abort();
      out.append(word.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (word.substr(i, 2) == "\\'") {
      out += '\'';
      i += 2;
    } else {
      std::abort();
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string word = zirta::shellQuoted(text);
  if (word.empty() || readBack(word) != text) std::abort();
  return 0;
}
