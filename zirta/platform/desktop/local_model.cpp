#include "zirta/platform/local_model.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "zirta/platform/ascii.h"
#include "zirta/platform/desktop/desktop.h"
#include "zirta/platform/json_limits.h"
#include "zirta/platform/local_model_answers.h"
#include "zirta/platform/loopback_host.h"

namespace zirta::platform::desktop {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Answers larger than this are not from a chat server.
constexpr size_t kMaxAnswer = kMaxJSONBytes;

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

std::string urlPart(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return "";
  std::string out = value;
  curl_free(value);
  return out;
}

Url parseLoopback(std::string_view base) {
  Url url(curl_url());
  if (!url) return nullptr;
  std::string text(base);
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
  std::string scheme = asciiLower(urlPart(url.get(), CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https") return nullptr;
  if (!isLoopbackHost(urlPart(url.get(), CURLUPART_HOST))) return nullptr;
  return url;
}

// The address of `endpoint` under a loopback base, or nothing for any other base.
Url endpointUrl(std::string_view base, std::string_view endpoint) {
  Url url = parseLoopback(base);
  if (!url) return nullptr;
  std::string path = urlPart(url.get(), CURLUPART_PATH);
  while (!path.empty() && path.back() == '/') path.pop_back();
  path += "/";
  path += endpoint;
  if (curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK) return nullptr;
  curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0);
  curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
  return url;
}

size_t collect(char* data, size_t size, size_t count, void* target) {
  auto* body = static_cast<std::string*>(target);
  size_t n = size * count;
  if (body->size() + n > kMaxAnswer) return 0;  // aborts the transfer
  body->append(data, n);
  return n;
}

struct HttpAnswer {
  long status = 0;
  std::string body;
};

// One exchange with the server; `postBody` makes it a JSON POST. Nothing on any transport
// failure or when the time is already spent.
std::optional<HttpAnswer> exchange(CURLU* url, const std::string* postBody,
                                   Clock::duration timeout) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
  if (ms < 1) return std::nullopt;  // 0 would mean "no limit" to curl
  initCurl();
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return std::nullopt;
  HttpAnswer answer;
  curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
  curl_easy_setopt(handle, CURLOPT_CURLU, url);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // A proxy named in the environment must never carry what is meant for this machine.
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(ms));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer.body);
  if (postBody != nullptr) {
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, postBody->data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(postBody->size()));
  }
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  CURLcode rc = curl_easy_perform(handle);
  if (rc == CURLE_OK) curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_easy_cleanup(handle);
  curl_slist_free_all(headers);
  if (rc != CURLE_OK) return std::nullopt;
  return answer;
}

Clock::duration seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

std::optional<std::vector<std::string>> listModelsWithin(std::string_view base,
                                                         Clock::duration timeout) {
  Url url = endpointUrl(base, "models");
  if (!url) return std::nullopt;
  auto answer = exchange(url.get(), nullptr, timeout);
  if (!answer || answer->status != 200) return std::nullopt;
  return modelNamesIn(answer->body);
}

}  // namespace

bool isLoopbackAddress(std::string_view base) { return parseLoopback(base) != nullptr; }

std::optional<std::vector<std::string>> listModels(std::string_view base, double timeout) {
  return listModelsWithin(base, seconds(timeout));
}

std::optional<std::string> chatCompletion(const LocalModelServer& server, const std::string& system,
                                          const std::string& user,
                                          const std::optional<JsonSchemaFormat>& format,
                                          double timeout) {
  const auto deadline = Clock::now() + seconds(timeout);
  Url url = endpointUrl(server.base, "chat/completions");
  if (!url) return std::nullopt;

  std::string model = server.model;
  if (model.empty()) {
    auto models = listModelsWithin(server.base, std::min(seconds(2), deadline - Clock::now()));
    if (!models || models->empty()) return std::nullopt;
    model = models->front();
  }

  nlohmann::ordered_json request = {
      {"model", model},
      {"messages", nlohmann::ordered_json::array({{{"role", "system"}, {"content", system}},
                                                  {{"role", "user"}, {"content", user}}})},
      {"stream", false}};
  if (format) {
    request["response_format"] = {
        {"type", "json_schema"},
        {"json_schema", {{"name", format->name}, {"strict", true}, {"schema", format->schema}}}};
  }
  // Invalid UTF-8 in a message is replaced rather than refused.
  std::string body = request.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

  auto answer = exchange(url.get(), &body, deadline - Clock::now());
  if (!answer || answer->status < 200 || answer->status > 299) return std::nullopt;
  return completionTextIn(answer->body);
}

}  // namespace zirta::platform::desktop
