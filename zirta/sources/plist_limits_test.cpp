#include "zirta/sources/plist_limits.h"

#include <gtest/gtest.h>

#include "testing/fixture_home.h"
#include "testing/hostile_bodies.h"
#include "zirta/sources/attributed_body.h"

namespace zirta {
namespace {

using namespace zirta::testing;

TEST(PlistLimits, AdmitsListsUpToTheLimitsAndRefusesThoseBeyond) {
  const struct {
    const char* what;
    std::string bytes;
    bool admitted;
  } cases[] = {
      {"an archived body", FixtureHome::keyedArchiveBody("Ci sei?"), true},
      {"binary nesting at the limit", deepBinaryList(kMaxPlistDepth), true},
      {"binary nesting beyond it", deepBinaryList(kMaxPlistDepth + 1), false},
      {"binary nesting of a stack-breaking depth", deepBinaryList(88000), false},
      // The plist element is one level more than its arrays.
      {"XML nesting at the limit", deepXMLList(kMaxPlistDepth - 1), true},
      {"XML nesting beyond it", deepXMLList(kMaxPlistDepth), false},
      {"XML nesting of a stack-breaking depth", deepXMLList(175000), false},
      {"XML whose comments and quotes hide tags",
       "<plist a='<array>'><!-- <array><array> --><![CDATA[<array>]]><array/></plist>", true},
      {"a few shared references", expandingBinaryList(4, 3), true},
      {"ten references over seven levels", expandingBinaryList(10, 7), false},
      {"a cycle", cyclicBinaryList(), false},
      {"the magic alone", "bplist00", false},
      {"another binary version", "bplist01" + std::string(40, '\0'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plistWithinLimits(c.bytes), c.admitted);
  }
}

TEST(PlistLimits, BodiesBeyondTheLimitsAreUndecodable) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"expanding binary list", expandingBinaryList(10, 8)},
      {"deep binary list", deepBinaryList(88000)},
      {"deep XML list", deepXMLList(175000)},
      {"cyclic binary list", cyclicBinaryList()},
      {"typed stream with a long superclass chain", longChainTypedStream(40, 10)},
      {"typed stream with a stream-long chain", longChainTypedStream(100000, 100000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decodeAttributed(c.bytes), std::nullopt);
  }
}

}  // namespace
}  // namespace zirta
