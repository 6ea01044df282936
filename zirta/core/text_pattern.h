// Filling the places of the user-visible text patterns. Each "{name}" in a pattern is a place for
// one value, filled in order. Pure functions; thread-safe.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zirta {

// `pattern` with its "{...}" places replaced by `values` in order; places beyond the values
// stay as they are.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace zirta
