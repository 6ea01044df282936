#include "zirta/sources/plist.h"

#include <cstdint>
#include <limits>

#include "zirta/sources/plist_limits.h"

namespace zirta {

Plist parsePlist(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
  // Lists nested too deep or expanding too far are as unreadable as broken ones.
  if (!plistWithinLimits(bytes)) return nullptr;
  plist_t raw = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
  return Plist(raw);
}

}  // namespace zirta
