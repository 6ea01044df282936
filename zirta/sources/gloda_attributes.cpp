/*
 * Reads the attributes a debt needs from Gloda's per-message JSON. GlodaAttributeIds is first
 * filled, one row at a time, with the ids this profile gave each attribute name.
 * readGlodaAttributes then looks each attribute up in the message object under the decimal text of
 * its id. Values of the wrong type, or ids still -1, read as absent or false.
 */
#include "zirta/sources/gloda_attributes.h"

#include <array>
#include <utility>

#include "zirta/platform/json_limits.h"

namespace zirta {

namespace {

using nlohmann::json;

// Object keys are ids written as decimal strings; an undefined id (-1) is never looked up.
const json* member(const json& object, int64_t id) {
  if (id < 0) return nullptr;
  auto it = object.find(std::to_string(id));
  return it == object.end() ? nullptr : &*it;
}

// Only a JSON true counts; 1 or "true" read as false.
bool isTrue(const json* value) {
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

// fromMe and mailing-list hold arrays, and they are true only when the array is non-empty.
bool nonEmptyArray(const json* value) {
  return value != nullptr && value->is_array() && !value->empty();
}

}  // namespace

// The array's order decides which missing name is reported: with only "from" defined, the answer
// is "to".
std::optional<std::string> GlodaAttributeIds::missing() const {
  const std::array<std::pair<const char*, int64_t>, 9> needed = {{{"from", from},
                                                                  {"to", to},
                                                                  {"cc", cc},
                                                                  {"bcc", bcc},
                                                                  {"fromMe", fromMe},
                                                                  {"star", star},
                                                                  {"read", read},
                                                                  {"tag", tag},
                                                                  {"mailing-list", mailingList}}};
  for (const auto& [name, id] : needed) {
    if (id < 0) return name;
  }
  return std::nullopt;
}

// A row with a parameter only adds fromMe's parameter to the user's identities; other
// parameterized rows are ignored. Unknown names match no slot, and a repeated name overwrites the
// earlier id.
void GlodaAttributeIds::add(int64_t id, std::string_view name, std::optional<int64_t> parameter) {
  if (parameter) {
    if (name == "fromMe") myIdentities.push_back(*parameter);
    return;
  }
  const std::array<std::pair<std::string_view, int64_t*>, 9> slots = {
      {{"from", &from},
       {"to", &to},
       {"cc", &cc},
       {"bcc", &bcc},
       {"fromMe", &fromMe},
       {"star", &star},
       {"read", &read},
       {"tag", &tag},
       {"mailing-list", &mailingList}}};
  for (const auto& [slotName, slot] : slots) {
    if (slotName == name) *slot = id;
  }
}

std::optional<GlodaMessage> readGlodaAttributes(std::string_view text,
                                                const GlodaAttributeIds& ids) {
  // Text that is not JSON, or that nests beyond the limit, gives nothing.
  std::optional<json> parsed = platform::parseBoundedJSON(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  GlodaMessage message;
  // from is set only for an integer value, so "2" leaves it empty.
  if (const json* from = member(*parsed, ids.from); from && from->is_number_integer()) {
    message.from = from->get<int64_t>();
  }
  message.read = isTrue(member(*parsed, ids.read));
  message.starred = isTrue(member(*parsed, ids.star));
  if (const json* tags = member(*parsed, ids.tag); tags && tags->is_array()) {
    for (const json& tag : *tags) {
      // Any element equal to the tag sets important; elements that are not strings are skipped.
      if (tag.is_string() && tag.get<std::string>() == kGlodaImportantTag) message.important = true;
    }
  }
  message.mailingList = nonEmptyArray(member(*parsed, ids.mailingList));
  message.fromMe = nonEmptyArray(member(*parsed, ids.fromMe));
  return message;
}

}  // namespace zirta
