#include "zirta/stars/http_json.h"

#include "zirta/platform/ascii.h"
#include "zirta/platform/http.h"

namespace zirta {

namespace {

static_assert(kMaxJSONBody == platform::kMaxHttpBody);

platform::HttpRequest platformRequest(const HttpJSONRequest& request) {
  platform::HttpRequest out;
  out.url = request.url;
  out.method = request.method;
  out.body = request.body;
  out.timeout = request.timeout;
  std::map<std::string, std::string> extraNames;  // lower-cased name -> as given
  for (const auto& [name, value] : request.headers)
    extraNames.emplace(platform::asciiLower(name), name);
  for (const auto& [name, value] : {std::pair<std::string, std::string>{"User-Agent", "Orlea"},
                                    {"Accept", "application/json"}}) {
    if (!extraNames.contains(platform::asciiLower(name))) out.headers.emplace_back(name, value);
  }
  for (const auto& [name, value] : request.headers) out.headers.emplace_back(name, value);
  return out;
}

HttpJSONAnswer answerFrom(const platform::HttpResponse& response) {
  HttpJSONAnswer answer;
  answer.status = static_cast<int>(response.status);
  answer.elsewhere = response.elsewhere;
  if (answer.status != 0) answer.body = decodeJSONBody(response.body);
  return answer;
}

// The deepest nesting in `bytes`, counting brackets outside strings; stops counting once past
// `limit`. Malformed text may count wrong: the parser refuses it anyway.
int nestingDepth(std::string_view bytes, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

std::optional<nlohmann::json> decodeJSONBody(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kMaxJSONBody) return std::nullopt;
  if (nestingDepth(bytes, kMaxJSONDepth) > kMaxJSONDepth) return std::nullopt;
  try {
    nlohmann::json value = nlohmann::json::parse(bytes, nullptr, false);
    if (value.is_object() || value.is_array()) return value;
  } catch (const std::exception&) {
    // Out of memory: not readable either.
  }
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
