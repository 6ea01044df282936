/*
 * Splits a query or form body into name and value parts, decodes each part and keeps the first
 * value of each name; a part that fails to decode becomes empty text.
 */
#include "zirta/app/query_map.h"

#include <algorithm>
#include <optional>

#include "zirta/core/unicode.h"
#include "zirta/platform/percent_decoding.h"

namespace zirta {

namespace {

std::string decodedPart(std::string_view part) {
  std::string spaced(part);
  // The plus becomes a space before percent-decoding, so an escaped plus survives: "a+b%2Bc" gives
  // "a b+c".
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  std::optional<std::string> decoded = platform::percentDecoded(spaced);
  if (!decoded || !isValidUTF8(*decoded)) return {};
  return std::move(*decoded);
}

}  // namespace

void addQueryPairs(QueryMap& map, std::string_view raw) {
  while (!raw.empty()) {
    const size_t amp = raw.find('&');
    std::string_view piece = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view() : raw.substr(amp + 1);
    if (piece.empty()) continue;
    const size_t equals = piece.find('=');
    std::string_view name = piece.substr(0, equals);
    std::string_view value =
        equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
    if (name.empty()) {
      // "=x": the one remaining part is the name; "=" alone has no part at all.
      name = value;
      value = {};
    }
    if (name.empty()) continue;
    // try_emplace leaves an existing name untouched; a name that decodes to empty text is still
    // inserted, as "%FF=1" shows.
    map.try_emplace(decodedPart(name), decodedPart(value));
  }
}

QueryMap queryMap(std::string_view raw) {
  QueryMap map;
  addQueryPairs(map, raw);
  return map;
}

}  // namespace zirta
