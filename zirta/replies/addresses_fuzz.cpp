// Feeds arbitrary text as a Mail link (from the Mail index or the scene) to the decoding of its
// message identifier, and as a handle to the addresses built from it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/replies/addresses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zirta::mailMessageIdentifier(text);
  zirta::percentDecoded(text);
  zirta::whatsAppChatAddress(text, text);
  zirta::iMessageAddress(text);
  return 0;
}
