// Property lists through libplist: a holder that frees a tree when it goes out of scope, and the
// one way bytes from outside become a tree (checked by plistWithinLimits first). Thread-safe.
#pragma once

#include <plist/plist.h>

#include <memory>
#include <string_view>

namespace zirta {

struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
// A property-list tree, freed with its holder.
using Plist = std::unique_ptr<void, PlistFree>;

// The tree `bytes` hold (binary or XML), or null when they are not a property list, are larger
// than libplist takes, or lie beyond plistWithinLimits.
Plist parsePlist(std::string_view bytes);

}  // namespace zirta
