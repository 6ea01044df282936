// Feeds arbitrary bytes to the briefing about a troubled star. The input is split at NUL bytes:
// the star object, Vercel's answer about a deploy's events, Netlify's answer about a deploy, and
// a log of any bytes. The troubled items take the three logs in turn, and the briefing must come
// out as valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/core/unicode.h"
#include "zirta/projects/ask_claude.h"
#include "zirta/stars/http_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (int n = 0; n < 3; ++n) {
    size_t split = text.find('\0');
    parts.push_back(text.substr(0, split));
    text = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
  }
  parts.push_back(text);

  nlohmann::json star = zirta::decodeJSONBody(parts[0]).value_or(nlohmann::json::object());
  std::vector<std::string> logs;
  if (auto events = zirta::decodeJSONBody(parts[1])) {
    logs.push_back(zirta::vercelLog(*events).value_or(""));
  }
  if (auto deploy = zirta::decodeJSONBody(parts[2])) {
    logs.push_back(zirta::netlifyLog(*deploy).value_or(""));
  }
  logs.push_back(std::string(parts[3]));
  size_t next = 0;
  for (const std::string id : {"github", "vercel"}) {
    std::string briefing = zirta::briefing(
        star, id, [&](const nlohmann::json&) { return logs[next++ % logs.size()]; });
    if (!zirta::isValidUTF8(briefing)) std::abort();
  }
  (void)zirta::starProject(star, "vercel", zirta::troubledItems(star));
  return 0;
}
