#include "zirta/stars/stars_command.h"

#include "zirta/core/settings.h"
#include "zirta/core/unicode.h"

namespace zirta {

namespace {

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
    out << terminalText(beacon.name) << ": " << lightValue(beacon.light) << " — "
        << terminalText(beacon.summary) << "\n";
    for (const BeaconItem& item : beacon.items) {
      out << "   " << terminalText(plain(item, "titolo")) << " · "
          << terminalText(plain(item, "stato")) << " · " << terminalText(plain(item, "quando"))
          << "\n";
    }
  }
}

int starsCommand(std::ostream& out, const StarContext& context) {
  printStars(out, stars(Settings::current(), context));
  out.flush();
  return 0;
}

}  // namespace zirta
