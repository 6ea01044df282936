// The guard that keeps tokens and requests on the machine: whether a URL's host names this
// machine's loopback interface. Header-only, so that the desktop module's HTTP exchanges, its
// downloads and its local model server, and the library, ask the one same question. Pure
// function; thread-safe.
#pragma once

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <string_view>

#include "zirta/platform/ascii.h"

namespace zirta::platform {

// True for "localhost" in any case, an IPv4 address of 127.0.0.0/8 in dotted-decimal form, and
// the IPv6 loopback ::1, bracketed as in a URL or not. Everything else is false: other names
// (also "localhost." and names under localhost), shorthand or hexadecimal IPv4 forms, and IPv4
// addresses mapped into IPv6, and any host holding a NUL.
inline bool isLoopbackHost(std::string_view rawHost) {
  // The address parsers stop at a NUL: a host holding one is another host.
  if (rawHost.find('\0') != std::string_view::npos) return false;
  std::string host = asciiLower(rawHost);
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  in6_addr v6;
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  }
  in_addr v4;
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

}  // namespace zirta::platform
