// Checking and taking apart addresses (URIs) by the strict generic syntax. Pure functions;
// thread-safe.
#pragma once

#include <optional>
#include <string>

namespace zirta::platform {

// Whether `address` is an absolute URI: a scheme, and well-formed percent escapes, host and path.
bool validURI(const std::string& address);

struct URIParts {
  std::string host;  // percent-decoded; empty when the address has none
  std::string path;  // still percent-encoded, so that an escaped "/" stays inside its component
};

// The host and path of a valid absolute URI; nothing for an invalid one.
std::optional<URIParts> parseURI(const std::string& address);

}  // namespace zirta::platform
