/*
 * Parses key files line by line into named groups of key/value pairs, trimming blanks and undoing
 * GLib escapes in values. It also looks up groups by name and entries by their last occurrence.
 * Lines are split on '\n' only, and trimming removes a trailing '\r', so CRLF files read like LF
 * ones.
 */
#include "zirta/core/key_file.h"

namespace zirta {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string unescaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone trailing backslash has nothing to escape and is copied as is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[i + 1]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        // An unknown escape keeps the backslash and skips the increment below, so the next
        // character is copied on its own pass: "\q" stays "\q".
        out += '\\';
        continue;
    }
    // Steps over the escape's letter, which has already been turned into its character.
    ++i;
  }
  return out;
}

}  // namespace

std::optional<std::string> KeyFileGroup::get(std::string_view key) const {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->first == key) return it->second;
  }
  return std::nullopt;
}

std::vector<KeyFileGroup> parseKeyFile(std::string_view text) {
  std::vector<KeyFileGroup> groups;
  bool inGroup = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // A "[" line without "]" switches inGroup off, so the entries that follow are dropped
      // instead of joining the previous group.
      inGroup = close != std::string_view::npos;
      // The name is everything between "[" and the first "]"; any text after that "]" is ignored.
      if (inGroup) groups.push_back({std::string(line.substr(1, close - 1)), {}});
      continue;
    }
    size_t equals = line.find('=');
    if (!inGroup || equals == std::string_view::npos) continue;
    std::string_view key = trimmed(line.substr(0, equals));
    // A line like "=x" with an empty key is dropped, while an empty value is kept.
    if (key.empty()) continue;
    groups.back().entries.emplace_back(std::string(key),
                                       unescaped(trimmed(line.substr(equals + 1))));
  }
  return groups;
}

const KeyFileGroup* findGroup(const std::vector<KeyFileGroup>& groups, std::string_view name) {
  for (const KeyFileGroup& group : groups) {
    if (group.name == name) return &group;
  }
  return nullptr;
}

}  // namespace zirta
