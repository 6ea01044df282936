// HTTP exchanges with outside servers through libcurl: one easy handle for one exchange, one
// multi handle driving every handle of a list at once on the calling thread (a list of slow
// status pages then takes about as long as its slowest member).
//
// Every handle gets the same limits: only http and https, also after redirects (an https
// exchange is never redirected to plain http), at most 5 redirects, credentials kept for the
// first host (libcurl drops custom Authorization and Cookie headers on a move to another host or
// port unless told otherwise, and we never tell it), TLS peers and names verified, no signals,
// one time limit for the whole exchange. Environment proxies apply, except to loopback hosts.
// A body beyond kMaxHttpBody stops the transfer and is handed back cut at kMaxHttpBody + 1
// bytes, so the reader can tell it is too large.

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <tuple>

#include "zirta/platform/ascii.h"
#include "zirta/platform/desktop/desktop.h"
#include "zirta/platform/loopback_host.h"

namespace zirta::platform::desktop {

void initCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

using Clock = std::chrono::steady_clock;

// "scheme://host:port" of an address, the port written even when it is the scheme's default;
// empty when it does not parse.
std::string originOf(const std::string& address) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return {};
  std::string origin;
  for (auto [which, flags, after] :
       {std::tuple{CURLUPART_SCHEME, 0u, "://"}, std::tuple{CURLUPART_HOST, 0u, ":"},
        std::tuple{CURLUPART_PORT, unsigned{CURLU_DEFAULT_PORT}, ""}}) {
    char* value = nullptr;
    if (curl_url_get(url.get(), which, &value, flags) != CURLUE_OK || value == nullptr) {
      curl_free(value);
      return {};
    }
    origin += asciiLower(value);
    origin += after;
    curl_free(value);
  }
  return origin;
}

// One exchange in progress: its handle, what it sends and what came back.
class Transfer {
 public:
  Transfer() = default;
  ~Transfer() {
    if (handle_ != nullptr) curl_easy_cleanup(handle_);
    curl_slist_free_all(headers_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Prepares the handle; false when the address does not parse as an http or https URL, or
  // libcurl refuses an option. Nothing is sent before perform.
  bool prepare(const HttpRequest& request);

  CURL* handle() const { return handle_; }

  // The answer once the exchange ended with `result`.
  HttpResponse finish(CURLcode result) {
    HttpResponse answer;
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && tooLarge_)) {
      curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &answer.status);
      answer.body = std::move(body_);
      char* effective = nullptr;
      answer.elsewhere =
          curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK ||
          effective == nullptr || originOf(effective) != origin_;
    }
    return answer;
  }

 private:
  static size_t collect(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    size_t n = size * count;
    size_t room = kMaxHttpBody + 1 - transfer->body_.size();
    if (n > room) {
      transfer->body_.append(data, room);
      transfer->tooLarge_ = true;
      return 0;  // stops the transfer
    }
    transfer->body_.append(data, n);
    return n;
  }

  CURL* handle_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string url_;
  std::string origin_;
  std::string method_;
  std::optional<std::string> sent_;
  std::string body_;
  bool tooLarge_ = false;
};

bool Transfer::prepare(const HttpRequest& request) {
  auto ms = static_cast<long>(request.timeout * 1000);
  if (ms < 1) return false;  // 0 would mean "no limit" to libcurl

  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  auto part = [&](CURLUPart which) {
    char* value = nullptr;
    std::string out;
    if (curl_url_get(url.get(), which, &value, 0) == CURLUE_OK && value != nullptr) out = value;
    curl_free(value);
    return out;
  };
  std::string scheme = asciiLower(part(CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https") return false;
  url_ = part(CURLUPART_URL);
  origin_ = originOf(url_);
  if (url_.empty() || origin_.empty()) return false;
  bool loopback = isLoopbackHost(part(CURLUPART_HOST));

  initCurl();
  handle_ = curl_easy_init();
  if (handle_ == nullptr) return false;
  method_ = request.method;
  sent_ = request.body;

  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(handle_, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, url_.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 5L);
  set(CURLOPT_UNRESTRICTED_AUTH, 0L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_TIMEOUT_MS, ms);
  // Any encoding libcurl can undo; the size cap applies to the decoded bytes.
  set(CURLOPT_ACCEPT_ENCODING, "");
  // A proxy named in the environment must never carry what is meant for this machine.
  if (loopback) set(CURLOPT_PROXY, "");
  set(CURLOPT_WRITEFUNCTION, &Transfer::collect);
  set(CURLOPT_WRITEDATA, this);

  if (method_ == "GET" && !sent_) {
    set(CURLOPT_HTTPGET, 1L);
  } else if (method_ == "HEAD" && !sent_) {
    set(CURLOPT_NOBODY, 1L);
  } else {
    if (method_ != "POST") set(CURLOPT_CUSTOMREQUEST, method_.c_str());
    const std::string& data = sent_ ? *sent_ : std::string();
    if (method_ == "POST" || sent_) {
      // Copied, so the handle does not depend on the caller's buffer.
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
      set(CURLOPT_COPYPOSTFIELDS, data.c_str());
    }
  }

  bool expectGiven = false;
  for (const auto& [name, value] : request.headers) {
    // "Name:" would remove a header; "Name;" sends it with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* grown = curl_slist_append(headers_, line.c_str());
    if (grown == nullptr) return false;
    headers_ = grown;
    if (asciiLower(name) == "expect") expectGiven = true;
  }
  if (!expectGiven) {
    // No "Expect: 100-continue" pause before a body.
    curl_slist* grown = curl_slist_append(headers_, "Expect:");
    if (grown == nullptr) return false;
    headers_ = grown;
  }
  set(CURLOPT_HTTPHEADER, headers_);
  return ok;
}

}  // namespace

HttpResponse httpRequest(const HttpRequest& request) {
  Transfer transfer;
  if (!transfer.prepare(request)) return {};
  return transfer.finish(curl_easy_perform(transfer.handle()));
}

std::vector<HttpResponse> httpRequests(const std::vector<HttpRequest>& requests) {
  std::vector<HttpResponse> answers(requests.size());
  std::vector<std::unique_ptr<Transfer>> transfers(requests.size());
  initCurl();
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) return answers;

  double longest = 0;
  size_t running = 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    auto transfer = std::make_unique<Transfer>();
    if (!transfer->prepare(requests[i])) continue;
    curl_easy_setopt(transfer->handle(), CURLOPT_PRIVATE, reinterpret_cast<void*>(i));
    if (curl_multi_add_handle(multi, transfer->handle()) != CURLM_OK) continue;
    longest = std::max(longest, requests[i].timeout);
    transfers[i] = std::move(transfer);
    ++running;
  }

  // Every handle carries its own limit; the deadline only guards against a handle that never
  // reports its end.
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(longest + 2));
  while (running > 0 && Clock::now() < deadline) {
    int active = 0;
    if (curl_multi_perform(multi, &active) != CURLM_OK) break;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      void* tag = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &tag);
      auto i = reinterpret_cast<size_t>(tag);
      if (i < transfers.size() && transfers[i]) {
        answers[i] = transfers[i]->finish(message->data.result);
        curl_multi_remove_handle(multi, transfers[i]->handle());
        transfers[i].reset();
        --running;
      }
    }
    if (running == 0) break;
    if (curl_multi_poll(multi, nullptr, 0, 100, nullptr) != CURLM_OK) break;
  }
  for (auto& transfer : transfers) {
    if (transfer) curl_multi_remove_handle(multi, transfer->handle());
  }
  transfers.clear();
  curl_multi_cleanup(multi);
  return answers;
}

}  // namespace zirta::platform::desktop
