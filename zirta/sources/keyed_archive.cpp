// A keyed archive is a property list: "$objects" is the flat array of archived objects (index 0 is
// the "$null" marker standing for nil), "$top" maps names to UIDs, and every reference between
// objects is a UID, an index into "$objects". An object is a dictionary whose "$class" UID names a
// class description carrying "$classname". An attributed string keeps its text under "NSString":
// a plain string object, or a (mutable) string dictionary holding it under "NS.string".
// Every UID is checked against the array; the reader follows a fixed number of them, so damaged
// archives with cycles cannot make it loop.
#include "zirta/sources/keyed_archive.h"

#include <plist/plist.h>

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "zirta/sources/plist.h"

namespace zirta {

namespace {

// Binary property lists and XML ones; the other text syntaxes never hold keyed archives, and
// keeping other bytes away from the text parsers keeps the typed-stream path cheap.
bool looksLikePropertyList(std::string_view bytes) {
  if (bytes.starts_with("bplist")) return true;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && bytes[first] == '<';
}

std::optional<std::string_view> stringValue(plist_t node) {
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  uint64_t length = 0;
  const char* p = plist_get_string_ptr(node, &length);
  if (p == nullptr) return std::nullopt;
  return std::string_view(p, static_cast<size_t>(length));
}

// Binary archives store UIDs as such; XML ones as a dictionary {"CF$UID": n}.
std::optional<uint64_t> uidValue(plist_t node) {
  if (node == nullptr) return std::nullopt;
  uint64_t value = 0;
  if (plist_get_node_type(node) == PLIST_UID) {
    plist_get_uid_val(node, &value);
    return value;
  }
  if (plist_get_node_type(node) == PLIST_DICT && plist_dict_get_size(node) == 1) {
    plist_t n = plist_dict_get_item(node, "CF$UID");
    if (n != nullptr && plist_get_node_type(n) == PLIST_UINT) {
      plist_get_uint_val(n, &value);
      return value;
    }
  }
  return std::nullopt;
}

class Archive {
 public:
  explicit Archive(plist_t objects) : objects_(objects) {}

  // The object a UID node names; nullptr for nil, a bad UID or anything but a UID.
  plist_t resolve(plist_t uidNode) const {
    std::optional<uint64_t> uid = uidValue(uidNode);
    if (!uid || *uid == 0 || *uid >= plist_array_get_size(objects_)) return nullptr;
    return plist_array_get_item(objects_, static_cast<uint32_t>(*uid));
  }

  bool isInstanceOf(plist_t object, std::initializer_list<std::string_view> names) const {
    if (object == nullptr || plist_get_node_type(object) != PLIST_DICT) return false;
    plist_t cls = resolve(plist_dict_get_item(object, "$class"));
    if (cls == nullptr || plist_get_node_type(cls) != PLIST_DICT) return false;
    std::optional<std::string_view> name = stringValue(plist_dict_get_item(cls, "$classname"));
    if (!name) return false;
    for (std::string_view n : names) {
      if (*name == n) return true;
    }
    return false;
  }

  // The characters of a string object: a plain string, or a string instance holding them under
  // "NS.string" (directly or through one UID).
  std::optional<std::string_view> stringOf(plist_t object) const {
    if (std::optional<std::string_view> s = stringValue(object)) return s;
    if (!isInstanceOf(object, {"NSString", "NSMutableString"})) return std::nullopt;
    plist_t characters = plist_dict_get_item(object, "NS.string");
    if (std::optional<std::string_view> s = stringValue(characters)) return s;
    return stringValue(resolve(characters));
  }

 private:
  plist_t objects_;
};

}  // namespace

std::optional<std::string> decodeKeyedArchive(std::string_view bytes) {
  if (!looksLikePropertyList(bytes)) return std::nullopt;
  // Lists nested too deep or expanding too far are as undecodable as broken ones.
  Plist plist = parsePlist(bytes);
  plist_t raw = plist.get();
  if (raw == nullptr || plist_get_node_type(raw) != PLIST_DICT) return std::nullopt;

  plist_t objects = plist_dict_get_item(raw, "$objects");
  plist_t top = plist_dict_get_item(raw, "$top");
  if (objects == nullptr || plist_get_node_type(objects) != PLIST_ARRAY || top == nullptr ||
      plist_get_node_type(top) != PLIST_DICT) {
    return std::nullopt;
  }
  Archive archive(objects);
  plist_t root = archive.resolve(plist_dict_get_item(top, "root"));
  if (!archive.isInstanceOf(root, {"NSAttributedString", "NSMutableAttributedString"})) {
    return std::nullopt;
  }
  std::optional<std::string_view> text =
      archive.stringOf(archive.resolve(plist_dict_get_item(root, "NSString")));
  if (!text) return std::nullopt;
  return std::string(*text);
}

}  // namespace zirta
