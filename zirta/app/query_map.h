// The parameters of a scene request: the URL's query, and the form-encoded body of a POST, as a
// map from name to text. Pure functions; thread-safe.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zirta {

using QueryMap = std::map<std::string, std::string>;

// The pairs of a percent-encoded query or form body ("a=1&b=x+y"): pieces between "&" (empty
// ones dropped) split at their first "=" (empty parts dropped, so "=x" is the name "x"); in each
// part "+" becomes a space, then escapes are undone, and a part whose escapes are malformed or
// whose bytes are not UTF-8 becomes empty text. A name without value has the empty value. Names
// already in `map` keep their value, as do repeated names: the first occurrence wins.
void addQueryPairs(QueryMap& map, std::string_view raw);

// The map of one query alone.
QueryMap queryMap(std::string_view raw);

}  // namespace zirta
