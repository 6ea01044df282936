// Archived message bodies crafted to exhaust a reader: property lists that nest deeper than any
// stack or that expand to gigabytes once their shared objects are copied, and typed streams with
// endless superclass chains. Shared by the tests, the benchmarks and the fuzz seeds.
#pragma once

#include <string>

namespace zirta::testing {

// A binary property list of `levels` arrays, each holding `fanOut` references to the next level,
// the last level referring to one short string: fanOut^levels strings once expanded.
std::string expandingBinaryList(int fanOut, int levels);

// A binary property list of `depth` arrays, each holding only the next.
std::string deepBinaryList(int depth);

// A binary property list whose two arrays hold each other.
std::string cyclicBinaryList();

// An XML property list of `depth` nested arrays.
std::string deepXMLList(int depth);

// A typed stream whose root object's class has `chain` superclasses before NSAttributedString,
// followed by `objects` objects of that class.
std::string longChainTypedStream(int chain, int objects);

}  // namespace zirta::testing
