// Makes pairs of texts from the input, encodes them as the scene does (encodeURIComponent, joined
// with "=" and "&") and checks that the query map gives them back: every pair with a name, the
// first value of a repeated name. Pairs the scene cannot send (an empty name, bytes that are not
// UTF-8) are left out.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zirta/app/query_map.h"
#include "zirta/core/percent_encoding.h"
#include "zirta/core/unicode.h"

namespace {

// What encodeURIComponent leaves as it is.
bool uriComponentKeeps(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  zirta::QueryMap expected;
  std::string raw;
  while (input.remaining_bytes() > 0) {
    const std::string name = input.ConsumeRandomLengthString(64);
    const std::string value = input.ConsumeRandomLengthString(256);
    if (name.empty() || !zirta::isValidUTF8(name) || !zirta::isValidUTF8(value)) continue;
    expected.try_emplace(name, value);
    if (!raw.empty()) raw += '&';
    raw += zirta::percentEncoded(name, uriComponentKeeps) + "=" +
           zirta::percentEncoded(value, uriComponentKeeps);
  }
  if (zirta::queryMap(raw) != expected) __builtin_trap();
  return 0;
}
