// Checks that a property list can be handed to libplist without exhausting the stack or memory.
// libplist 2.2 parses and frees recursively, without a depth limit, and copies an object every
// time a binary list refers to it, so a few hundred crafted bytes can expand to gigabytes. The
// check walks the bytes without recursion, in time linear in their size. Pure functions;
// thread-safe.
#pragma once

#include <string_view>

namespace zirta {

// Limits of what libplist is given: nesting of containers, and the objects and bytes of the tree
// a binary list expands to once every reference is copied.
inline constexpr int kMaxPlistDepth = 512;
inline constexpr long kMaxPlistExpandedObjects = 1L << 15;
inline constexpr long kMaxPlistExpandedBytes = 4L << 20;

// True when `bytes` are a binary property list ("bplist00") whose trailer, offset table and
// references are sound, free of cycles, nested at most kMaxPlistDepth deep and expanding within
// the limits above; or an XML text whose elements nest at most kMaxPlistDepth deep. False for
// anything else: such bytes must not reach libplist.
bool plistWithinLimits(std::string_view bytes);

}  // namespace zirta
