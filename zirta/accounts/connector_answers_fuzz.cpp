// Feeds arbitrary answers to the check of every connector. The input is split at NUL bytes into
// answers; each request a check makes takes the next one in turn (from the first again for each
// check, round and round): its first byte picks the status (200 below 200) and whether a redirect
// brought it from elsewhere (150 and above), the rest is read as the JSON body exactly as an
// HTTP answer would be.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/accounts/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> answers;
  for (size_t start = 0;;) {
    size_t end = text.find('\0', start);
    answers.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  static const zirta::ApiHosts hosts = zirta::defaultApiHosts();
  for (const zirta::ConnectorRow& row : zirta::connectorRows()) {
    size_t next = 0;
    zirta::HttpCall call = [&](const zirta::HttpJSONRequest&) {
      std::string_view answer = answers[next++ % answers.size()];
      zirta::HttpJSONAnswer out;
      if (answer.empty()) return out;
      const auto first = static_cast<unsigned char>(answer[0]);
      out.status = first < 200 ? 200 : 401;
      // From 150 on, the answer came from wherever a redirect led.
      out.elsewhere = first >= 150;
      out.body = zirta::decodeJSONBody(answer.substr(1));
      return out;
    };
    if (auto beacon = row.check("tok", call, hosts, 1.8e9)) {
      beacon->json().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
  }
  return 0;
}
