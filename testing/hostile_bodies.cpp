#include "testing/hostile_bodies.h"

#include <cstdint>
#include <vector>

namespace zirta::testing {

namespace {

// Objects of a binary property list: arrays of references and ASCII strings. libplist writes no
// list with shared references, so these are laid out by hand.
class BinaryListWriter {
 public:
  // Adds an array referring to `refs`; returns its index.
  size_t array(std::vector<uint64_t> refs) {
    objects_.push_back({true, std::move(refs), {}});
    return objects_.size() - 1;
  }
  size_t string(std::string text) {
    objects_.push_back({false, {}, std::move(text)});
    return objects_.size() - 1;
  }

  std::string bytes(uint64_t top) const {
    const uint64_t count = objects_.size();
    const int refWidth = width(count);
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const Object& o : objects_) {
      offsets.push_back(out.size());
      const uint64_t size = o.isArray ? o.refs.size() : o.text.size();
      const uint8_t kind = o.isArray ? 0xA0 : 0x50;
      if (size < 15) {
        out += static_cast<char>(kind | size);
      } else {
        out += static_cast<char>(kind | 0x0F);
        out += static_cast<char>(0x13);  // an eight-byte integer follows
        append(out, size, 8);
      }
      if (o.isArray) {
        for (uint64_t r : o.refs) append(out, r, refWidth);
      } else {
        out += o.text;
      }
    }
    const uint64_t tableAt = out.size();
    const int offsetWidth = width(tableAt);
    for (uint64_t offset : offsets) append(out, offset, offsetWidth);
    out += std::string(6, '\0');
    out += static_cast<char>(offsetWidth);
    out += static_cast<char>(refWidth);
    append(out, count, 8);
    append(out, top, 8);
    append(out, tableAt, 8);
    return out;
  }

 private:
  struct Object {
    bool isArray;
    std::vector<uint64_t> refs;
    std::string text;
  };

  static int width(uint64_t largest) {
    if (largest <= 0xFF) return 1;
    if (largest <= 0xFFFF) return 2;
    if (largest <= 0xFFFFFFFF) return 4;
    return 8;
  }

  static void append(std::string& out, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }

  std::vector<Object> objects_;
};

}  // namespace

std::string expandingBinaryList(int fanOut, int levels) {
  BinaryListWriter list;
  // Level i is object i; the string is the last.
  for (int level = 0; level < levels; ++level) {
    list.array(std::vector<uint64_t>(static_cast<size_t>(fanOut), level + 1));
  }
  list.string("ciao, mondo");
  return list.bytes(0);
}

std::string deepBinaryList(int depth) {
  BinaryListWriter list;
  for (int level = 0; level + 1 < depth; ++level) list.array({static_cast<uint64_t>(level + 1)});
  list.array({});
  return list.bytes(0);
}

std::string cyclicBinaryList() {
  BinaryListWriter list;
  list.array({1});
  list.array({0});
  return list.bytes(0);
}

std::string deepXMLList(int depth) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n";
  out.reserve(out.size() + static_cast<size_t>(depth) * 15 + 10);
  for (int i = 0; i < depth; ++i) out += "<array>";
  for (int i = 0; i < depth; ++i) out += "</array>";
  out += "\n</plist>\n";
  return out;
}

std::string longChainTypedStream(int chain, int objects) {
  // Little-endian header; the shared strings are "@" (0x92) and "C" (0x93).
  std::string out("\x04\x0Bstreamtyped\x81\xE8\x03\x84\x01@", 19);
  out += "\x84";  // the root object
  out += std::string(
      "\x84\x84\x01"
      "C\x00",
      5);  // its class, named "C", version 0
  for (int i = 1; i < chain; ++i) out += std::string("\x84\x93\x00", 3);
  out += std::string("\x84\x84\x12NSAttributedString\x00", 22);
  out += std::string("\x84\x84\x08NSObject\x00\x85", 13);
  // Objects of the root's class (object-table entry 1, the reference 0x93), as '@' values.
  for (int i = 0; i < objects; ++i) out += "\x92\x84\x93\x86";
  out += "\x86";
  return out;
}

}  // namespace zirta::testing
