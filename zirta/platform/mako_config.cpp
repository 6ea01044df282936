#include "zirta/platform/mako_config.h"

namespace zirta::platform {

namespace {

std::string_view trimmed(std::string_view s) {
  const size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

// Whether the criteria between the brackets name `mode`.
bool namesMode(std::string_view criteria, std::string_view mode) {
  while (!criteria.empty()) {
    const size_t begin = criteria.find_first_not_of(" \t");
    if (begin == std::string_view::npos) break;
    criteria.remove_prefix(begin);
    // A quoted value may hold spaces: the field ends at the first space outside quotes.
    size_t end = 0;
    bool quoted = false;
    while (end < criteria.size() && (quoted || (criteria[end] != ' ' && criteria[end] != '\t'))) {
      if (criteria[end] == '"') quoted = !quoted;
      ++end;
    }
    std::string_view field = criteria.substr(0, end);
    criteria.remove_prefix(end);
    constexpr std::string_view kPrefix = "mode=";
    if (!field.starts_with(kPrefix)) continue;
    std::string_view value = field.substr(kPrefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value == mode) return true;
  }
  return false;
}

}  // namespace

bool makoDefinesMode(std::string_view config, std::string_view mode) {
  while (!config.empty()) {
    const size_t end = config.find('\n');
    const std::string_view line = trimmed(config.substr(0, end));
    config = end == std::string_view::npos ? std::string_view() : config.substr(end + 1);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
        namesMode(line.substr(1, line.size() - 2), mode)) {
      return true;
    }
  }
  return false;
}

}  // namespace zirta::platform
