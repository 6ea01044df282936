// The one HTTP call of the program: a request with our default headers whose answer is read as
// JSON. Network failures are never reported as such: they give status 0. Blocking; thread-safe;
// calls share no state.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/platform/json_limits.h"

namespace zirta {

struct HttpJSONRequest {
  std::string url;
  std::string method = "GET";
  // Sent after "User-Agent: Orlea" and "Accept: application/json"; one whose name matches a
  // default in any case replaces it.
  std::map<std::string, std::string> headers;
  std::optional<std::string> body;
  double timeout = 15;  // seconds
};

struct HttpJSONAnswer {
  int status = 0;                      // the HTTP status; 0 when there was no answer
  std::optional<nlohmann::json> body;  // the body when it is a JSON object or array
  // Redirects led to another scheme, host or port: whoever answered is not who was asked.
  bool elsewhere = false;

  bool operator==(const HttpJSONAnswer&) const = default;
};

// Sends the request and reads the answer. (0, nothing) when the address is not an http or https
// URL, a header name or value holds CR, LF or NUL (nothing is sent), the server cannot be
// reached or does not answer within `timeout` seconds. Any status with a JSON body returns that
// body; a body that is not JSON gives the status and nothing.
HttpJSONAnswer httpJSON(const std::string& url, const std::string& method = "GET",
                        const std::map<std::string, std::string>& headers = {},
                        const std::optional<std::string>& body = std::nullopt, double timeout = 15);
HttpJSONAnswer httpJSON(const HttpJSONRequest& request);

// Every request at once; the answers in the order of the requests, each as httpJSON gives it.
// Takes about as long as the slowest.
std::vector<HttpJSONAnswer> httpJSONAll(const std::vector<HttpJSONRequest>& requests);

// The deepest nesting of arrays and objects, and the largest body, read as JSON. Deeper or
// larger values could not be copied, compared or printed without exhausting the stack or memory.
inline constexpr int kMaxJSONDepth = static_cast<int>(platform::kMaxJSONDepth);
inline constexpr size_t kMaxJSONBody = platform::kMaxJSONBytes;

// `bytes` as a JSON object or array; nothing for anything else (empty, a scalar, invalid JSON,
// nesting deeper than kMaxJSONDepth, more than kMaxJSONBody bytes).
std::optional<nlohmann::json> decodeJSONBody(std::string_view bytes);

}  // namespace zirta
