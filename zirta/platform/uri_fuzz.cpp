// Feeds arbitrary bytes to the address checks (mailbox addresses come from Mail's database).
// Whatever is accepted is printable ASCII, answers alike through both checks, and keeps an
// path accepted when it is taken again as the path of an address without an authority.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zirta/platform/uri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string address(reinterpret_cast<const char*>(data), size);
  const auto parts = zirta::platform::parseURI(address);
  if (parts.has_value() != zirta::platform::validURI(address)) __builtin_trap();
  if (!parts) return 0;
  for (unsigned char c : address) {
    if (c <= 0x20 || c >= 0x7f) __builtin_trap();
  }
  if (parts->host.find('\0') != std::string::npos) __builtin_trap();
  if (!parts->path.starts_with("//") && !zirta::platform::validURI("x:" + parts->path)) {
    __builtin_trap();
  }
  return 0;
}
