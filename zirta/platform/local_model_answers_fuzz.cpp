// Feeds arbitrary bytes as a local model server's answers: its model list and a completion.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/platform/local_model_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  (void)zirta::platform::modelNamesIn(body);
  (void)zirta::platform::completionTextIn(body);
  return 0;
}
