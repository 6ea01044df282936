#include "zirta/stars/stars_command.h"

#include "zirta/core/settings.h"
#include "zirta/core/unicode.h"

namespace zirta {

namespace {

// `text` with every C0 and C1 control character and DEL replaced by a space, and invalid UTF-8
// by U+FFFD.
std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t c = nextCodePoint(text, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      out += ' ';
    } else if (c == 0xFFFD) {
      out += "\uFFFD";
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

// A row value in its plain textual form; a missing key or null is empty.
std::string plain(const BeaconItem& item, const char* key) {
  if (!item.is_object()) return "";
  auto it = item.find(key);
  if (it == item.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void printStars(std::ostream& out, const std::vector<Beacon>& beacons) {
  for (const Beacon& beacon : beacons) {
    out << printable(beacon.name) << ": " << lightValue(beacon.light) << " — "
        << printable(beacon.summary) << "\n";
    for (const BeaconItem& item : beacon.items) {
      out << "   " << printable(plain(item, "titolo")) << " · " << printable(plain(item, "stato"))
          << " · " << printable(plain(item, "quando")) << "\n";
    }
  }
}

int starsCommand(std::ostream& out, const StarContext& context) {
  printStars(out, stars(Settings::current(), context));
  out.flush();
  return 0;
}

}  // namespace zirta
