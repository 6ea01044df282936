// Feeds arbitrary bytes to the vCard reader and the handle rules that consume its output.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/core/contacts.h"
#include "zirta/core/unicode.h"
#include "zirta/core/vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const zirta::VCard& card : zirta::parseVCards(bytes)) {
    for (const auto& phone : card.phones) zirta::phoneKey(phone);
    for (const auto& email : card.emails) zirta::lowerCase(email);
  }
  return 0;
}
