// HTTP exchanges with outside servers (status pages, vendors' APIs). libcurl runs in the desktop
// module; without the module every exchange fails. Only http and https are spoken (a redirect
// from https stays on https, at most 5 redirects), TLS peers and host names are always verified,
// credentials never follow a redirect to another host, and proxies named in the environment are
// honoured except for loopback addresses. Blocking; thread-safe; calls share no state.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zirta::platform {

// Bodies larger than this are cut off: the answer then holds the first kMaxHttpBody + 1 bytes.
inline constexpr size_t kMaxHttpBody = 16u << 20;

struct HttpRequest {
  std::string url;
  std::string method = "GET";
  // Sent in order, exactly as given: the caller decides every header.
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  double timeout = 15;  // seconds for the whole exchange, redirects included
};

struct HttpResponse {
  long status = 0;  // 0: no HTTP answer (refused, timed out, cut short, not sent)
  std::string body;
  // The answer came, through redirects, from another scheme, host or port than the request's
  // address: not from the server that was asked.
  bool elsewhere = false;
};

// Whether `request` may be sent: an http or https address, a method of letters only, and no
// header name or value holding CR, LF or NUL (libcurl would send them as they are, letting a
// value inject headers of its own).
bool sendable(const HttpRequest& request);

// One exchange; status 0 when the request is not sendable (nothing is sent), the exchange fails
// or does not end within its timeout. A body cut short counts as a failure.
HttpResponse httpRequest(const HttpRequest& request);

// All the exchanges at once, on one thread; the answers come in the order of the requests, each
// as httpRequest would give it. Returns when the slowest has ended or timed out.
std::vector<HttpResponse> httpRequests(const std::vector<HttpRequest>& requests);

}  // namespace zirta::platform
