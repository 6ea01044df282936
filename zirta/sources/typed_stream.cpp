// A typed stream is a flat sequence of values, each announced by an Objective-C type-encoding
// string ("@" an object, "i" an int, "+" counted bytes, "[12c]" an array of twelve chars, ...).
//
// The stream opens with the stream version (4), a counted signature ("streamtyped" when numbers
// are little-endian, "typedstream" when big-endian) and the writer's system version. Numbers are
// compact: a byte that is not one of the tag bytes below is a signed 8-bit value; 0x81 announces a
// 16-bit and 0x82 a 32-bit value; 0x83 announces a float or double stored in full.
//
// Anything that can repeat is written once and referred to afterwards. Two tables exist:
//   - strings: type-encoding strings, class names and the characters of C strings;
//   - objects: objects, classes and C strings themselves.
// 0x84 starts a new entry (appended to its table), 0x85 stands for nil, and any other value is a
// reference: an integer counted from -110, so the byte 0x92 names the first entry of the table,
// 0x93 the second, and larger tables continue with 0x00.. and the 16- and 32-bit forms.
//
// An object is 0x84, its class, then groups of (type string, values) up to the end byte 0x86. A
// class is 0x84, its name (a shared string), its version (a number) and its superclass, the chain
// ending with nil or with a reference to a class already seen. A C string ("*") is an object-table
// entry whose content is a shared string.
//
// An archived attributed string is a root object whose class descends from NSAttributedString;
// its first value is the string object (NSString or NSMutableString), whose first "+" value holds
// the characters in UTF-8. Attribute runs and dictionaries follow; they are walked only to keep the
// reader honest, and damage there does not lose the text already read.
#include "zirta/sources/typed_stream.h"

#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zirta {

namespace {

constexpr uint8_t kTagInt16 = 0x81;
constexpr uint8_t kTagInt32 = 0x82;
constexpr uint8_t kTagReal = 0x83;
constexpr uint8_t kTagNew = 0x84;
constexpr uint8_t kTagNil = 0x85;
constexpr uint8_t kTagEnd = 0x86;
constexpr uint8_t kLastTag = 0x91;
constexpr int64_t kFirstReference = -110;

constexpr int64_t kStreamVersion = 4;
// Nesting of objects, arrays, structures and pointers; real archives stay far below.
constexpr int kMaxDepth = 64;
// Classes from an archived class up to its root class; real chains hold three or four.
constexpr int kMaxClassChain = 32;

// Bounds-checked cursor over the archive bytes.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  void setBigEndian(bool big) { bigEndian_ = big; }
  size_t position() const { return pos_; }

  bool peek(uint8_t& b) const {
    if (pos_ >= data_.size()) return false;
    b = static_cast<uint8_t>(data_[pos_]);
    return true;
  }

  bool byte(uint8_t& b) {
    if (!peek(b)) return false;
    ++pos_;
    return true;
  }

  bool take(int64_t n, std::string_view& out) {
    if (n < 0 || static_cast<uint64_t>(n) > data_.size() - pos_) return false;
    out = data_.substr(pos_, static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return true;
  }

  // A number whose first byte has already been read.
  bool integerFrom(uint8_t first, int64_t& value) {
    if (first == kTagInt16) {
      uint64_t raw;
      if (!fixed(2, raw)) return false;
      value = static_cast<int16_t>(raw);
      return true;
    }
    if (first == kTagInt32) {
      uint64_t raw;
      if (!fixed(4, raw)) return false;
      value = static_cast<int32_t>(raw);
      return true;
    }
    if (first >= kTagInt16 && first <= kLastTag) return false;
    value = static_cast<int8_t>(first);
    return true;
  }

  bool integer(int64_t& value) {
    uint8_t first;
    return byte(first) && integerFrom(first, value);
  }

  // A float or double: stored in full after 0x83, or as a plain number when it is whole.
  bool real(size_t width) {
    uint8_t first;
    if (!peek(first)) return false;
    if (first != kTagReal) {
      int64_t ignored;
      return integer(ignored);
    }
    ++pos_;
    std::string_view ignored;
    return take(static_cast<int64_t>(width), ignored);
  }

 private:
  bool fixed(size_t n, uint64_t& value) {
    std::string_view raw;
    if (!take(static_cast<int64_t>(n), raw)) return false;
    value = 0;
    for (size_t i = 0; i < n; ++i) {
      size_t at = bigEndian_ ? i : n - 1 - i;
      value = (value << 8) | static_cast<uint8_t>(raw[at]);
    }
    return true;
  }

  std::string_view data_;
  size_t pos_ = 0;
  bool bigEndian_ = false;
};

std::string utf8FromUTF16Bytes(std::string_view bytes) {
  // The "UTF-16" converter reads the byte-order mark and drops it.
  icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), "UTF-16");
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string utf8FromUTF16(const std::u16string& units) {
  icu::UnicodeString text(units.data(), static_cast<int32_t>(units.size()));
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Counted string bytes as UTF-8: UTF-8 is kept as it is; bytes opening with a UTF-16 byte-order
// mark (never valid UTF-8) are converted.
std::string textFromBytes(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes.size() % 2 == 0 &&
      ((bytes[0] == '\xFE' && bytes[1] == '\xFF') || (bytes[0] == '\xFF' && bytes[1] == '\xFE'))) {
    return utf8FromUTF16Bytes(bytes);
  }
  return std::string(bytes);
}

bool isIntegerType(char c) {
  switch (c) {
    case 'c':
    case 'C':
    case 's':
    case 'S':
    case 'i':
    case 'I':
    case 'l':
    case 'L':
    case 'q':
    case 'Q':
    case 'B':
      return true;
    default:
      return false;
  }
}

enum class Kind { kClass, kObject, kCString };

// One entry of the object table.
struct Entry {
  Kind kind;
  std::string_view name;  // class name, or the characters of a C string
  int superclass = -1;    // classes; -1 for none
  int chainLength = 0;    // classes: this class and its superclasses; 0 while still being read
  int cls = -1;           // objects
  bool isString = false;  // classes and objects: the class descends from NSString
  // Objects: the first object among their values (-1 when it was nil), once one was read.
  std::optional<int> firstObject;
  std::optional<std::string> text;  // string objects: their characters
};

class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : in_(bytes) {}

  std::optional<std::string> attributedText() {
    if (!header()) return std::nullopt;
    std::optional<std::string_view> type;
    if (!sharedString(type) || !type || type->empty() || type->front() != '@') {
      return std::nullopt;
    }
    int root;
    // A failure past the string (in the attribute runs) leaves what was read in the table.
    object(root, 0);
    if (objects_.empty()) return std::nullopt;
    const Entry& r = objects_.front();
    if (r.kind != Kind::kObject ||
        !descendsFrom(r.cls, {"NSAttributedString", "NSMutableAttributedString"}) ||
        !r.firstObject || *r.firstObject < 0) {
      return std::nullopt;
    }
    const Entry& string = objects_[static_cast<size_t>(*r.firstObject)];
    if (string.kind != Kind::kObject || !string.isString) return std::nullopt;
    return string.text;
  }

 private:
  bool header() {
    int64_t version;
    std::string_view signature;
    int64_t length;
    int64_t system;
    if (!in_.integer(version) || version != kStreamVersion) return false;
    if (!in_.integer(length) || !in_.take(length, signature)) return false;
    if (signature == "typedstream") {
      in_.setBigEndian(true);
    } else if (signature != "streamtyped") {
      return false;
    }
    return in_.integer(system);
  }

  // Index named by a reference whose first byte is `first`, checked against the table's size.
  bool reference(uint8_t first, size_t tableSize, size_t& index) {
    int64_t value;
    if (!in_.integerFrom(first, value)) return false;
    int64_t i = value - kFirstReference;
    if (i < 0 || static_cast<uint64_t>(i) >= tableSize) return false;
    index = static_cast<size_t>(i);
    return true;
  }

  bool sharedString(std::optional<std::string_view>& out) {
    out.reset();
    uint8_t b;
    if (!in_.byte(b)) return false;
    if (b == kTagNil) return true;
    if (b == kTagNew) {
      int64_t length;
      std::string_view s;
      if (!in_.integer(length) || !in_.take(length, s)) return false;
      strings_.push_back(s);
      out = s;
      return true;
    }
    size_t i;
    if (!reference(b, strings_.size(), i)) return false;
    out = strings_[i];
    return true;
  }

  bool entryReference(uint8_t first, Kind kind, int& index) {
    size_t i;
    if (!reference(first, objects_.size(), i) || objects_[i].kind != kind) return false;
    index = static_cast<int>(i);
    return true;
  }

  int addEntry(Kind kind) {
    objects_.push_back(Entry{kind});
    return static_cast<int>(objects_.size() - 1);
  }

  // A class and its superclass chain; `first` is -1 for nil. Each class learns once, when its
  // chain is complete, how long the chain is and whether it descends from NSString, so objects
  // never walk it again.
  bool classChain(int& first) {
    first = -1;
    std::vector<int> added;
    int end = -1;  // what the new classes' chain ends with: nil or a complete class
    for (;;) {
      uint8_t b;
      if (!in_.byte(b)) return false;
      if (b == kTagNil) break;
      if (b != kTagNew) {
        // A class still being read would close the chain into a loop.
        if (!entryReference(b, Kind::kClass, end) ||
            objects_[static_cast<size_t>(end)].chainLength == 0) {
          return false;
        }
        break;
      }
      std::optional<std::string_view> name;
      int64_t version;
      if (!sharedString(name) || !name || !in_.integer(version)) return false;
      if (added.size() >= static_cast<size_t>(kMaxClassChain)) return false;
      int current = addEntry(Kind::kClass);
      objects_[static_cast<size_t>(current)].name = *name;
      if (!added.empty()) objects_[static_cast<size_t>(added.back())].superclass = current;
      added.push_back(current);
    }
    int length = 0;
    bool isString = false;
    if (end >= 0) {
      length = objects_[static_cast<size_t>(end)].chainLength;
      isString = objects_[static_cast<size_t>(end)].isString;
    }
    if (!added.empty()) objects_[static_cast<size_t>(added.back())].superclass = end;
    for (auto it = added.rbegin(); it != added.rend(); ++it) {
      Entry& cls = objects_[static_cast<size_t>(*it)];
      if (++length > kMaxClassChain) return false;
      isString = isString || cls.name == "NSString";
      cls.chainLength = length;
      cls.isString = isString;
    }
    first = added.empty() ? end : added.front();
    return true;
  }

  bool descendsFrom(int cls, std::initializer_list<std::string_view> names) const {
    // Chains are complete and capped once read, so this walk is short.
    while (cls >= 0) {
      const Entry& e = objects_[static_cast<size_t>(cls)];
      for (std::string_view name : names) {
        if (e.name == name) return true;
      }
      cls = e.superclass;
    }
    return false;
  }

  bool cString() {
    uint8_t b;
    if (!in_.byte(b)) return false;
    if (b == kTagNil) return true;
    if (b != kTagNew) {
      int ignored;
      return entryReference(b, Kind::kCString, ignored);
    }
    int index = addEntry(Kind::kCString);
    std::optional<std::string_view> characters;
    if (!sharedString(characters)) return false;
    objects_[static_cast<size_t>(index)].name = characters.value_or(std::string_view());
    return true;
  }

  // An object value; `index` is -1 for nil.
  bool object(int& index, int depth) {
    index = -1;
    if (depth > kMaxDepth) return false;
    uint8_t b;
    if (!in_.byte(b)) return false;
    if (b == kTagNil) return true;
    if (b != kTagNew) return entryReference(b, Kind::kObject, index);
    index = addEntry(Kind::kObject);
    int cls;
    if (!classChain(cls) || cls < 0) return false;
    objects_[static_cast<size_t>(index)].cls = cls;
    objects_[static_cast<size_t>(index)].isString = objects_[static_cast<size_t>(cls)].isString;
    for (;;) {
      uint8_t next;
      if (!in_.peek(next)) return false;
      if (next == kTagEnd) {
        in_.byte(next);
        return true;
      }
      std::optional<std::string_view> type;
      if (!sharedString(type) || !type || type->empty()) return false;
      for (size_t at = 0; at < type->size();) {
        if (!value(*type, at, index, depth + 1)) return false;
      }
    }
  }

  // Advances `at` over one type encoding without reading values.
  static bool skipType(std::string_view type, size_t& at, int depth) {
    if (depth > kMaxDepth || at >= type.size()) return false;
    char c = type[at++];
    switch (c) {
      case '[':
        while (at < type.size() && type[at] >= '0' && type[at] <= '9') ++at;
        if (!skipType(type, at, depth + 1)) return false;
        return at < type.size() && type[at++] == ']';
      case '{':
        while (at < type.size() && type[at] != '=' && type[at] != '}') ++at;
        if (at >= type.size() || type[at++] != '=') return false;
        while (at < type.size() && type[at] != '}') {
          if (!skipType(type, at, depth + 1)) return false;
        }
        return at++ < type.size();
      case '^':
        return skipType(type, at, depth + 1);
      case '@':
      case '#':
      case '*':
      case '+':
      case 'f':
      case 'd':
        return true;
      default:
        return isIntegerType(c);
    }
  }

  // Reads the values of the type encoding at `type[at]` (advancing `at` past it) on behalf of the
  // object `owner`.
  bool value(std::string_view type, size_t& at, int owner, int depth) {
    if (depth > kMaxDepth || at >= type.size()) return false;
    char c = type[at++];
    Entry* o = owner >= 0 ? &objects_[static_cast<size_t>(owner)] : nullptr;
    switch (c) {
      case '@': {
        int child;
        if (!object(child, depth + 1)) return false;
        if (owner >= 0) {
          Entry& e = objects_[static_cast<size_t>(owner)];  // the table may have grown
          if (!e.firstObject) e.firstObject = child;
        }
        return true;
      }
      case '#': {
        int ignored;
        return classChain(ignored);
      }
      case '*':
        return cString();
      case '+': {
        int64_t length;
        std::string_view bytes;
        if (!in_.integer(length) || !in_.take(length, bytes)) return false;
        if (o != nullptr && o->isString && !o->text) o->text = textFromBytes(bytes);
        return true;
      }
      case 'f':
        return in_.real(4);
      case 'd':
        return in_.real(8);
      case '[':
        return array(type, at, owner, depth + 1);
      case '{': {
        while (at < type.size() && type[at] != '=' && type[at] != '}') ++at;
        if (at >= type.size() || type[at++] != '=') return false;
        while (at < type.size() && type[at] != '}') {
          if (!value(type, at, owner, depth + 1)) return false;
        }
        return at++ < type.size();
      }
      case '^':
        return value(type, at, owner, depth + 1);
      default: {
        int64_t ignored;
        return isIntegerType(c) && in_.integer(ignored);
      }
    }
  }

  // "[count element]": chars are stored as raw bytes, other elements one after the other.
  // Unichar arrays in a string object hold its characters as UTF-16.
  bool array(std::string_view type, size_t& at, int owner, int depth) {
    int64_t count = 0;
    for (; at < type.size() && type[at] >= '0' && type[at] <= '9'; ++at) {
      count = count * 10 + (type[at] - '0');
      if (count > INT32_MAX) return false;
    }
    size_t elementStart = at;
    if (!skipType(type, at, depth) || at >= type.size() || type[at] != ']') return false;
    std::string_view element = type.substr(elementStart, at - elementStart);
    ++at;
    if (element == "c" || element == "C") {
      std::string_view ignored;
      return in_.take(count, ignored);
    }
    Entry* o = owner >= 0 ? &objects_[static_cast<size_t>(owner)] : nullptr;
    if ((element == "S" || element == "s") && o != nullptr && o->isString && !o->text) {
      std::u16string units;
      for (int64_t i = 0; i < count; ++i) {
        int64_t unit;
        if (!in_.integer(unit)) return false;
        units.push_back(static_cast<char16_t>(unit));
      }
      o->text = utf8FromUTF16(units);
      return true;
    }
    for (int64_t i = 0; i < count; ++i) {
      // Every element must consume input, or a huge count of empty structures would spin.
      size_t before = in_.position();
      size_t elementAt = 0;
      if (!value(element, elementAt, owner, depth) || in_.position() == before) return false;
    }
    return true;
  }

  Reader in_;
  std::vector<std::string_view> strings_;
  std::vector<Entry> objects_;
};

}  // namespace

std::optional<std::string> decodeTypedStream(std::string_view bytes) {
  return Decoder(bytes).attributedText();
}

}  // namespace zirta
