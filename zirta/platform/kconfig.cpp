#include "zirta/platform/kconfig.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <vector>

namespace zirta::platform {

namespace {

std::string_view trimmed(std::string_view s) {
  const size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

// One line of the file with its line ending (the last line may have none).
struct Line {
  std::string_view whole;  // with its ending
  std::string_view text;   // without
};

std::vector<Line> lines(std::string_view text) {
  std::vector<Line> out;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const size_t length = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view whole = text.substr(0, length);
    out.push_back({whole, end == std::string_view::npos ? whole : whole.substr(0, end)});
    text.remove_prefix(length);
  }
  return out;
}

// The group a header line opens ("[A]" gives "A"), or nothing for any other line.
std::optional<std::string_view> header(std::string_view line) {
  const std::string_view t = trimmed(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
  return t.substr(1, t.size() - 2);
}

// The value of an entry line for `key`, or nothing when the line is another key's or no entry.
std::optional<std::string_view> entry(std::string_view line, std::string_view key) {
  const std::string_view t = trimmed(line);
  if (t.empty() || t.front() == '#') return std::nullopt;
  const size_t equals = t.find('=');
  if (equals == std::string_view::npos || trimmed(t.substr(0, equals)) != key) {
    return std::nullopt;
  }
  return trimmed(t.substr(equals + 1));
}

}  // namespace

std::optional<std::string> kconfigValue(std::string_view text, std::string_view group,
                                        std::string_view key) {
  bool inside = false;
  for (const Line& line : lines(text)) {
    if (auto name = header(line.text)) {
      inside = *name == group;
    } else if (inside) {
      if (auto value = entry(line.text, key)) return std::string(*value);
    }
  }
  return std::nullopt;
}

std::string withKConfigValue(std::string_view text, std::string_view group, std::string_view key,
                             std::optional<std::string_view> value) {
  const std::vector<Line> all = lines(text);
  // Which group each line belongs to: whether it stands in `group`, and which lines open it.
  std::vector<bool> inGroup(all.size(), false);
  std::vector<size_t> headers;
  bool inside = false;
  for (size_t i = 0; i < all.size(); ++i) {
    if (auto name = header(all[i].text)) {
      inside = *name == group;
      if (inside) headers.push_back(i);
    } else {
      inGroup[i] = inside;
    }
  }
  std::vector<bool> dropped(all.size(), false);
  for (size_t i = 0; i < all.size(); ++i) dropped[i] = inGroup[i] && entry(all[i].text, key);
  if (!value) {
    // A group left empty goes too, with the blank line before it when it ends the file: the
    // undoing of a group appended by a value.
    for (size_t h : headers) {
      size_t end = h + 1;
      bool empty = true;
      for (; end < all.size() && !header(all[end].text); ++end) empty = empty && dropped[end];
      if (!empty || end == h + 1) continue;
      dropped[h] = true;
      if (end == all.size() && h > 0 && trimmed(all[h - 1].text).empty()) dropped[h - 1] = true;
    }
  }

  const std::string newLine =
      value ? std::string(key) + "=" + std::string(*value) + "\n" : std::string();
  std::string out;
  out.reserve(text.size() + newLine.size() + group.size() + 4);
  for (size_t i = 0; i < all.size(); ++i) {
    if (dropped[i]) continue;
    out += all[i].whole;
    if (value && !headers.empty() && i == headers.front()) {
      // A header on the file's last line has no line ending of its own.
      if (all[i].whole.back() != '\n') out += '\n';
      out += newLine;
    }
  }
  if (value && headers.empty()) {
    if (!out.empty() && out.back() != '\n') out += '\n';
    if (!out.empty()) out += '\n';
    out += "[" + std::string(group) + "]\n" + newLine;
  }
  return out;
}

std::string kconfigDateTime(double seconds) {
  const time_t t = static_cast<time_t>(std::floor(seconds));
  tm parts{};
  localtime_r(&t, &parts);
  return std::to_string(parts.tm_year + 1900) + "," + std::to_string(parts.tm_mon + 1) + "," +
         std::to_string(parts.tm_mday) + "," + std::to_string(parts.tm_hour) + "," +
         std::to_string(parts.tm_min) + "," + std::to_string(parts.tm_sec);
}

std::optional<double> kconfigDateTimeSeconds(std::string_view text) {
  std::vector<int> fields;
  std::string_view rest = trimmed(text);
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string_view piece = trimmed(rest.substr(0, comma));
    const char* end = piece.data() + piece.size();
    int field = 0;
    auto [stop, error] = std::from_chars(piece.data(), end, field);
    if (piece.empty() || error != std::errc() || stop != end || fields.size() == 6) {
      return std::nullopt;
    }
    fields.push_back(field);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (fields.size() != 6) return std::nullopt;
  const int year = fields[0], month = fields[1], day = fields[2], hour = fields[3],
            minute = fields[4], second = fields[5];
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  const time_t t = mktime(&parts);
  if (t == static_cast<time_t>(-1)) return std::nullopt;
  return static_cast<double>(t);
}

}  // namespace zirta::platform
