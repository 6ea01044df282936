// Feeds arbitrary bytes, read as an outside server's answer, to the three status-feed readers:
// the first byte picks the format, the rest is the body.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/stars/http_json.h"
#include "zirta/stars/status_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  using Kind = zirta::StatusSource::Kind;
  static const Kind kinds[] = {Kind::kStatuspage, Kind::kIncidentio, Kind::kStripe};
  zirta::Service service{
      "github", "GitHub",
      "codice", zirta::StatusSource{kinds[data[0] % 3], "https://status.example"},
      {},       "https://status.example"};
  std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  std::optional<nlohmann::json> document = zirta::decodeJSONBody(body);
  zirta::Beacon star = zirta::statusStar(service, [&](const std::string&) {
    return document && document->is_object() ? document : std::nullopt;
  });
  (void)star.json().dump();
  return 0;
}
