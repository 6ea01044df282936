// Feeds arbitrary bytes to the reader of Gloda's per-message JSON attributes, with the ids of a
// fresh profile.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/sources/gloda_attributes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const zirta::GlodaAttributeIds ids = [] {
    zirta::GlodaAttributeIds made;
    const std::pair<int64_t, const char*> rows[] = {
        {43, "from"},         {44, "to"},  {45, "cc"},   {46, "bcc"}, {54, "fromMe"},
        {56, "mailing-list"}, {57, "tag"}, {58, "star"}, {59, "read"}};
    for (const auto& [id, name] : rows) made.add(id, name, std::nullopt);
    return made;
  }();
  zirta::readGlodaAttributes(std::string_view(reinterpret_cast<const char*>(data), size), ids);
  return 0;
}
