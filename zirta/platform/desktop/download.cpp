// Downloads of updates through libcurl. Redirects are followed here, not by libcurl, so that each
// address is checked before anything is sent to it: https, or http to a loopback host. Each hop
// gets what is left of the one time limit.
#include <curl/curl.h>

#include <chrono>
#include <memory>

#include "zirta/platform/ascii.h"
#include "zirta/platform/desktop/desktop.h"
#include "zirta/platform/loopback_host.h"

namespace zirta::platform::desktop {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxRedirects = 5;

struct Address {
  std::string url;  // normalised by libcurl
  bool loopback = false;
};

// The address when it may be fetched: https anywhere, http only on a loopback host and never
// after https.
std::optional<Address> admitted(const std::string& text, bool httpsOnly) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  auto part = [&](CURLUPart which) {
    char* value = nullptr;
    std::string out;
    if (curl_url_get(url.get(), which, &value, 0) == CURLUE_OK && value != nullptr) out = value;
    curl_free(value);
    return out;
  };
  const std::string scheme = asciiLower(part(CURLUPART_SCHEME));
  Address address{part(CURLUPART_URL), isLoopbackHost(part(CURLUPART_HOST))};
  if (address.url.empty()) return std::nullopt;
  if (scheme == "https" || (scheme == "http" && address.loopback && !httpsOnly)) return address;
  return std::nullopt;
}

struct Sink {
  std::string body;
  size_t maxBytes = 0;
  bool tooLarge = false;
};

size_t collect(char* data, size_t size, size_t count, void* target) {
  auto* sink = static_cast<Sink*>(target);
  const size_t n = size * count;
  if (n > sink->maxBytes - sink->body.size()) {
    sink->tooLarge = true;
    return 0;  // stops the transfer
  }
  sink->body.append(data, n);
  return n;
}

}  // namespace

std::optional<std::string> download(const DownloadRequest& request) {
  initCurl();
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(static_cast<long>(request.timeout * 1000));
  std::string next = request.url;
  bool httpsOnly = false;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    auto address = admitted(next, httpsOnly);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (!address || left < 1) return std::nullopt;
    httpsOnly = httpsOnly || address->url.starts_with("https:");
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle) return std::nullopt;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr,
                                                                        curl_slist_free_all);
    for (const char* header : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
      curl_slist* grown = curl_slist_append(headers.get(), header);
      if (grown == nullptr) return std::nullopt;
      headers.release();
      headers.reset(grown);
    }
    Sink sink;
    sink.maxBytes = request.maxBytes;
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
      ok = ok && curl_easy_setopt(handle.get(), option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, address->url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    set(CURLOPT_USERAGENT, request.userAgent.c_str());
    set(CURLOPT_HTTPHEADER, headers.get());
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    set(CURLOPT_WRITEFUNCTION, collect);
    set(CURLOPT_WRITEDATA, &sink);
    if (address->loopback) set(CURLOPT_PROXY, "");
    if (!ok) return std::nullopt;
    // Any error, a body cut short (CURLE_PARTIAL_FILE) included, is a failed download.
    if (curl_easy_perform(handle.get()) != CURLE_OK || sink.tooLarge) return std::nullopt;
    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status == 200) return std::move(sink.body);
    char* location = nullptr;
    if (status < 300 || status > 399 ||
        curl_easy_getinfo(handle.get(), CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
        location == nullptr) {
      return std::nullopt;
    }
    next = location;
  }
  return std::nullopt;
}

}  // namespace zirta::platform::desktop
