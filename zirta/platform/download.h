// Downloading updates: the release manifest and the release image, over HTTPS. libcurl runs in the
// desktop module; without the module every download fails. Stricter than the HTTP calls of the
// stars: https only, redirects too (plain http is spoken only with a loopback host, for tests and
// local mirrors), TLS peers and host names verified, nothing from a cache, a size cap, and any
// transfer error (a body cut short included) gives nothing whatever the status. Blocking;
// thread-safe; calls share no state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zirta::platform {

struct DownloadRequest {
  std::string url;
  double timeout = 15;  // seconds for the whole download, redirects included
  size_t maxBytes = 0;  // a longer body is a failure
  std::string userAgent;
};

// The whole body of a GET of request.url answered with status 200, at most 5 redirects away;
// nothing otherwise, and nothing is sent when the user agent holds CR, LF or NUL.
std::optional<std::string> download(const DownloadRequest& request);

}  // namespace zirta::platform
