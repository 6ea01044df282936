/*
 * Adapts the platform HTTP layer to JSON answers. platformRequest puts the default headers in
 * front of the caller's, dropping any default the caller names in any letter case. answerFrom
 * keeps the status and the redirect flag and decodes the body through decodeJSONBody. httpJSON
 * sends one request this way, and httpJSONAll sends a batch through platform::httpRequests and
 * maps each response back in order.
 */
#include "zirta/stars/http_json.h"

#include "zirta/platform/ascii.h"
#include "zirta/platform/http.h"
#include "zirta/platform/json_limits.h"

namespace zirta {

namespace {

// A body the transport accepts must also be small enough to decode, so the two limits are tied at
// compile time.
static_assert(kMaxJSONBody == platform::kMaxHttpBody);

platform::HttpRequest platformRequest(const HttpJSONRequest& request) {
  platform::HttpRequest out;
  out.url = request.url;
  out.method = request.method;
  out.body = request.body;
  out.timeout = request.timeout;
  // The keys are lower-cased so that "accept" or "ACCEPT" suppresses the default "Accept"; the
  // caller's own spelling is still what gets sent.
  std::map<std::string, std::string> extraNames;  // lower-cased name -> as given
  for (const auto& [name, value] : request.headers)
    extraNames.emplace(platform::asciiLower(name), name);
  for (const auto& [name, value] : {std::pair<std::string, std::string>{"User-Agent", "Orlea"},
                                    {"Accept", "application/json"}}) {
    if (!extraNames.contains(platform::asciiLower(name))) out.headers.emplace_back(name, value);
  }
  // Caller headers always follow the defaults that remain; with {"accept": x}, only "User-Agent"
  // is sent first, then "accept: x".
  for (const auto& [name, value] : request.headers) out.headers.emplace_back(name, value);
  return out;
}

HttpJSONAnswer answerFrom(const platform::HttpResponse& response) {
  HttpJSONAnswer answer;
  answer.status = static_cast<int>(response.status);
  answer.elsewhere = response.elsewhere;
  // Status 0 means no answer, so no body is decoded for it and the answer stays equal to
  // HttpJSONAnswer{}.
  if (answer.status != 0) answer.body = decodeJSONBody(response.body);
  return answer;
}

}  // namespace

std::optional<nlohmann::json> decodeJSONBody(std::string_view bytes) {
  std::optional<nlohmann::json> value = platform::parseBoundedJSON(bytes);
  // Scalars that parse, such as "42", are still refused: only containers count as a body.
  if (value && (value->is_object() || value->is_array())) return value;
  return std::nullopt;
}

HttpJSONAnswer httpJSON(const HttpJSONRequest& request) {
  return answerFrom(platform::httpRequest(platformRequest(request)));
}

HttpJSONAnswer httpJSON(const std::string& url, const std::string& method,
                        const std::map<std::string, std::string>& headers,
                        const std::optional<std::string>& body, double timeout) {
  return httpJSON(HttpJSONRequest{url, method, headers, body, timeout});
}

std::vector<HttpJSONAnswer> httpJSONAll(const std::vector<HttpJSONRequest>& requests) {
  std::vector<platform::HttpRequest> sent;
  sent.reserve(requests.size());
  for (const auto& request : requests) sent.push_back(platformRequest(request));
  std::vector<platform::HttpResponse> responses = platform::httpRequests(sent);
  std::vector<HttpJSONAnswer> answers;
  answers.reserve(responses.size());
  for (const auto& response : responses) answers.push_back(answerFrom(response));
  return answers;
}

}  // namespace zirta
