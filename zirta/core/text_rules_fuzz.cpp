// Feeds arbitrary texts, as database rows hold them (any bytes, not only UTF-8), to the text rules
// and the Unicode helpers every reader applies to names, handles and messages.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zirta/core/contacts.h"
#include "zirta/core/text_rules.h"
#include "zirta/core/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zirta;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first part stands for a sender or handle, the rest for a message.
  const size_t cut = bytes.find('\0');
  const std::string_view who = bytes.substr(0, cut);
  const std::string_view text = cut == std::string_view::npos ? "" : bytes.substr(cut + 1);

  asksSomething(text);
  closesConversation(text);
  looksLikeService(std::string(who), std::string(text));
  looksAutomated(who);
  clean(who);
  phoneKey(who);
  displayName(std::string(who), ContactNames{{"331234567", "Anna"}, {"a@b.it", "Bruno"}});

  lowerCase(text);
  const size_t graphemes = graphemeCount(text);
  if (firstGraphemes(text, graphemes) != text) __builtin_trap();
  firstGraphemes(text, graphemes / 2);
  trimWhiteSpace(text);
  const std::string valid = validUTF8(text);
  if (validUTF8(valid) != valid) __builtin_trap();
  const std::string printable = terminalText(text);
  for (char c : printable) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
  }
  return 0;
}
