// A binary property list ends with a 32-byte trailer: six unused bytes, the width of an offset,
// the width of an object reference, then three big-endian 64-bit numbers: the object count, the
// top object and where the offset table starts. The offset table gives each object's position.
// An object opens with a marker byte whose high nibble is its kind and whose low nibble its size
// (0xF: the size follows as an integer object). Arrays and sets hold that many references;
// dictionaries twice as many (the keys, then the values). Any object may be referred to from many
// places, and libplist copies it for each: the list below costs what its expanded tree costs.
//
// The check computes, for every object reachable from the top, the height, object count and
// payload bytes of its expanded tree, each once (a depth-first walk on an explicit stack, with
// the results kept per object), so the work is linear in the objects and references stored.
// An object met again while it is still on the stack is a cycle.
//
// XML lists have no shared objects; only their nesting matters. A single pass counts the open
// elements, stepping over comments, processing instructions, declarations, CDATA sections and
// quoted attribute values.
#include "zirta/sources/plist_limits.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zirta {

namespace {

constexpr size_t kTrailerSize = 32;
constexpr std::string_view kBinaryMagic = "bplist00";

class BinaryList {
 public:
  explicit BinaryList(std::string_view bytes) : bytes_(bytes) {}

  bool withinLimits() {
    if (!readTrailer()) return false;
    return walkFrom(top_);
  }

 private:
  struct Cost {
    long height = 0;
    long objects = 0;
    long bytes = 0;
  };

  // One object under examination: its children and which of them is next.
  struct Frame {
    uint64_t object;
    size_t refsAt;   // where its references start
    uint64_t count;  // how many references
    uint64_t next;   // the next reference to follow
    long payload;    // its own bytes
    Cost cost;       // of the children already done
  };

  enum class State : uint8_t { kUnseen, kOnStack, kDone };

  bool number(size_t at, size_t width, uint64_t& value) const {
    if (width == 0 || width > 8 || at > bytes_.size() || bytes_.size() - at < width) return false;
    value = 0;
    for (size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<uint8_t>(bytes_[at + i]);
    return true;
  }

  bool readTrailer() {
    if (bytes_.size() < kBinaryMagic.size() + kTrailerSize || !bytes_.starts_with(kBinaryMagic)) {
      return false;
    }
    const size_t trailer = bytes_.size() - kTrailerSize;
    offsetWidth_ = static_cast<uint8_t>(bytes_[trailer + 6]);
    refWidth_ = static_cast<uint8_t>(bytes_[trailer + 7]);
    uint64_t tableAt = 0;
    if (!number(trailer + 8, 8, count_) || !number(trailer + 16, 8, top_) ||
        !number(trailer + 24, 8, tableAt)) {
      return false;
    }
    if (offsetWidth_ == 0 || offsetWidth_ > 8 || refWidth_ == 0 || refWidth_ > 8) return false;
    if (count_ == 0 || top_ >= count_) return false;
    // The table lies between the objects and the trailer.
    if (tableAt < kBinaryMagic.size() || tableAt > trailer) return false;
    if (count_ > (trailer - tableAt) / offsetWidth_) return false;
    tableAt_ = static_cast<size_t>(tableAt);
    state_.assign(static_cast<size_t>(count_), State::kUnseen);
    costs_.assign(static_cast<size_t>(count_), Cost{});
    return true;
  }

  // Where object `i` starts; false when that is outside the objects' area.
  bool offsetOf(uint64_t i, size_t& at) const {
    uint64_t offset;
    if (!number(tableAt_ + static_cast<size_t>(i) * offsetWidth_, offsetWidth_, offset)) {
      return false;
    }
    if (offset < kBinaryMagic.size() || offset >= tableAt_) return false;
    at = static_cast<size_t>(offset);
    return true;
  }

  // The size in the marker's low nibble, or the integer object that follows it; `at` moves past.
  bool size(uint8_t marker, size_t& at, uint64_t& value) const {
    value = marker & 0x0F;
    if (value != 0x0F) return true;
    if (at >= tableAt_) return false;
    uint8_t intMarker = static_cast<uint8_t>(bytes_[at++]);
    if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return false;
    size_t width = size_t{1} << (intMarker & 0x0F);
    if (!number(at, width, value)) return false;
    at += width;
    return at <= tableAt_;
  }

  // Reads the object at `i`: its own payload bytes and, for containers, its references.
  bool examine(uint64_t i, Frame& frame) const {
    size_t at;
    if (!offsetOf(i, at)) return false;
    const uint8_t marker = static_cast<uint8_t>(bytes_[at++]);
    frame = Frame{i, 0, 0, 0, 0, Cost{}};
    uint64_t n = 0;
    const uint64_t room = tableAt_ - at;
    switch (marker >> 4) {
      case 0x4:  // data
      case 0x5:  // ASCII string
      case 0x6:  // UTF-16 string; up to three UTF-8 bytes a unit once converted
        if (!size(marker, at, n)) return false;
        if ((marker >> 4) == 0x6) {
          if (n > room / 2) return false;
          n *= 3;
        } else if (n > room) {
          return false;
        }
        frame.payload = static_cast<long>(std::min<uint64_t>(n, kMaxPlistExpandedBytes + 1));
        return true;
      case 0xA:    // array
      case 0xC:    // set
      case 0xD: {  // dictionary
        if (!size(marker, at, n)) return false;
        if ((marker >> 4) == 0xD) {
          if (n > UINT64_MAX / 2) return false;
          n *= 2;
        }
        if (n > (tableAt_ - at) / refWidth_) return false;
        frame.refsAt = at;
        frame.count = n;
        return true;
      }
      default:  // numbers, dates, booleans, UIDs: fixed and small
        return true;
    }
  }

  static bool fits(const Cost& c) {
    return c.height <= kMaxPlistDepth && c.objects <= kMaxPlistExpandedObjects &&
           c.bytes <= kMaxPlistExpandedBytes;
  }

  bool walkFrom(uint64_t root) {
    std::vector<Frame> stack;
    auto push = [&](uint64_t i) {
      if (stack.size() >= static_cast<size_t>(kMaxPlistDepth)) return false;
      Frame frame;
      if (!examine(i, frame)) return false;
      state_[static_cast<size_t>(i)] = State::kOnStack;
      stack.push_back(frame);
      return true;
    };
    if (!push(root)) return false;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next < frame.count) {
        uint64_t child;
        if (!number(frame.refsAt + static_cast<size_t>(frame.next) * refWidth_, refWidth_, child) ||
            child >= count_) {
          return false;
        }
        ++frame.next;
        switch (state_[static_cast<size_t>(child)]) {
          case State::kOnStack:
            return false;  // a cycle
          case State::kDone: {
            const Cost& c = costs_[static_cast<size_t>(child)];
            frame.cost.height = std::max(frame.cost.height, c.height);
            frame.cost.objects += c.objects;
            frame.cost.bytes += c.bytes;
            if (!fits(frame.cost)) return false;
            break;
          }
          case State::kUnseen:
            if (!push(child)) return false;
            break;
        }
        continue;
      }
      // All children done: this object's expanded tree is itself plus theirs.
      Cost own{frame.cost.height + 1, frame.cost.objects + 1, frame.cost.bytes + frame.payload};
      if (!fits(own)) return false;
      const uint64_t object = frame.object;
      costs_[static_cast<size_t>(object)] = own;
      state_[static_cast<size_t>(object)] = State::kDone;
      stack.pop_back();
      if (!stack.empty()) {
        Cost& parent = stack.back().cost;
        parent.height = std::max(parent.height, own.height);
        parent.objects += own.objects;
        parent.bytes += own.bytes;
        if (!fits(parent)) return false;
      }
    }
    return true;
  }

  std::string_view bytes_;
  uint8_t offsetWidth_ = 0;
  uint8_t refWidth_ = 0;
  uint64_t count_ = 0;
  uint64_t top_ = 0;
  size_t tableAt_ = 0;
  std::vector<State> state_;
  std::vector<Cost> costs_;
};

// Moves `at` past the first `end` at or after it; false when there is none.
bool skipPast(std::string_view text, size_t& at, std::string_view end) {
  size_t found = text.find(end, at);
  if (found == std::string_view::npos) return false;
  at = found + end.size();
  return true;
}

bool xmlWithinLimits(std::string_view text) {
  int depth = 0;
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    std::string_view rest = text.substr(at);
    if (rest.starts_with("<!--")) {
      if (!skipPast(text, at, "-->")) return true;
    } else if (rest.starts_with("<![CDATA[")) {
      if (!skipPast(text, at, "]]>")) return true;
    } else if (rest.starts_with("<?")) {
      if (!skipPast(text, at, "?>")) return true;
    } else if (rest.starts_with("</")) {
      depth = std::max(depth - 1, 0);
      if (!skipPast(text, at, ">")) return true;
    } else {
      // An element or a declaration: up to its ">" outside quoted values.
      const bool declaration = rest.starts_with("<!");
      char quote = 0;
      size_t i = at + 1;
      for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (i >= text.size()) return true;  // cut off: the parser refuses it
      if (!declaration && text[i - 1] != '/' && ++depth > kMaxPlistDepth) return false;
      at = i + 1;
    }
  }
  return true;
}

}  // namespace

bool plistWithinLimits(std::string_view bytes) {
  if (bytes.starts_with("bplist")) return BinaryList(bytes).withinLimits();
  return xmlWithinLimits(bytes);
}

}  // namespace zirta
