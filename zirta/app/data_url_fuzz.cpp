// Fuzz target of the data-URL decoder: any text is either refused or decodes to bytes that encode
// back to the text after its comma.
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zirta/app/data_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto bytes = zirta::dataURLBytes(text);
  if (!bytes) return 0;
  std::string again(sodium_base64_ENCODED_LEN(bytes->size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(again.data(), again.size(),
                    reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(),
                    sodium_base64_VARIANT_ORIGINAL);
  again.resize(again.size() - 1);  // the terminating NUL
  if (again != text.substr(text.find(',') + 1)) std::abort();
  return 0;
}
