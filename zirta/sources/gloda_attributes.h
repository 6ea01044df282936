// Thunderbird's global index ("Gloda") keeps most of what it knows of a message in one JSON
// object per message, keyed by the ids of attribute definitions, which each profile allocates for
// itself. This reads the few attributes a debt needs. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirta {

// The ids of the attributes read, looked up by name in attributeDefinitions. -1: not defined.
struct GlodaAttributeIds {
  int64_t from = -1, to = -1, cc = -1, bcc = -1, fromMe = -1, star = -1, read = -1, tag = -1,
          mailingList = -1;
  // "fromMe" rows bound to one of the user's identities: their parameters are those identities.
  std::vector<int64_t> myIdentities;

  // The name of the first attribute a reading needs that is not defined, or nothing.
  std::optional<std::string> missing() const;
  // Records one row of attributeDefinitions (built-in attributes only).
  void add(int64_t id, std::string_view name, std::optional<int64_t> parameter);
};

// Thunderbird's tag for "important" mail.
inline constexpr std::string_view kGlodaImportantTag = "$label1";

struct GlodaMessage {
  std::optional<int64_t> from;  // the sender's identity
  bool read = false;
  bool starred = false;
  bool important = false;  // tagged $label1
  bool mailingList = false;
  bool fromMe = false;  // sent by one of the user's identities, to somebody
};

// The attributes of `json` (a messages.jsonAttributes value). Nothing when it is not a JSON
// object, or nests deeper than the JSON limit. Values of unexpected types read as absent.
std::optional<GlodaMessage> readGlodaAttributes(std::string_view json,
                                                const GlodaAttributeIds& ids);

}  // namespace zirta
