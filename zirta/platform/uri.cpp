// Addresses are checked and taken apart here by the generic syntax of RFC 3986, in plain code:
// the checks answer the same with or without the desktop module, and load nothing.
//
//   URI       = scheme ":" hier-part [ "?" query ] [ "#" fragment ]
//   hier-part = "//" authority path-abempty / path-absolute / path-rootless / path-empty
//   authority = [ userinfo "@" ] host [ ":" port ]
//
// Every component may hold only the characters its rule allows, and "%" only as the start of
// two hexadecimal digits; anything else (spaces, controls, bytes above 127) makes the address
// invalid. A port is at most 65535.
#include "zirta/platform/uri.h"

#include <arpa/inet.h>

#include <string_view>

namespace zirta::platform {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) {
  return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
  return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// True when every character of `text` is unreserved, a sub-delimiter, one of `extra`, or part of
// a well-formed percent escape.
bool onlyAllowed(std::string_view text, std::string_view extra) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
    } else if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// `text` with its percent escapes decoded (they are known to be well formed).
std::string decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "[" IPv6address "]" or "[" IPvFuture "]"; gives the text inside the brackets.
std::optional<std::string> ipLiteral(std::string_view literal) {
  std::string_view inside = literal.substr(1, literal.size() - 2);
  if (!inside.empty() && (inside[0] == 'v' || inside[0] == 'V')) {
    size_t dot = inside.find('.');
    if (dot == std::string_view::npos || dot < 2 || dot + 1 >= inside.size()) return std::nullopt;
    for (char c : inside.substr(1, dot - 1)) {
      if (!isHex(c)) return std::nullopt;
    }
    for (char c : inside.substr(dot + 1)) {
      if (!isUnreserved(c) && !isSubDelim(c) && c != ':') return std::nullopt;
    }
    return std::string(inside);
  }
  for (char c : inside) {
    if (!isHex(c) && c != ':' && c != '.') return std::nullopt;
  }
  const std::string address(inside);
  in6_addr parsed;
  if (inet_pton(AF_INET6, address.c_str(), &parsed) != 1) return std::nullopt;
  return address;
}

// The decoded host of an authority, or nothing when the authority is malformed.
std::optional<std::string> authorityHost(std::string_view authority) {
  if (size_t at = authority.find('@'); at != std::string_view::npos) {
    if (!onlyAllowed(authority.substr(0, at), ":")) return std::nullopt;
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority, port;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return std::nullopt;
    if (!rest.empty()) port = rest.substr(1);
  } else if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  unsigned long number = 0;
  for (char c : port) {
    if (!isDigit(c)) return std::nullopt;
    number = number * 10 + static_cast<unsigned long>(c - '0');
    if (number > 65535) return std::nullopt;
  }
  if (!host.empty() && host[0] == '[') return ipLiteral(host);
  if (!onlyAllowed(host, "")) return std::nullopt;
  std::string name = decoded(host);
  if (name.find('\0') != std::string::npos) return std::nullopt;
  return name;
}

}  // namespace

std::optional<URIParts> parseURI(const std::string& address) {
  // No part of an address may hold a NUL: C strings made of it would end early.
  if (address.find('\0') != std::string::npos) return std::nullopt;
  std::string_view rest = address;
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isAlpha(rest[0])) return std::nullopt;
  for (char c : rest.substr(0, colon)) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  rest.remove_prefix(colon + 1);

  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    if (!onlyAllowed(rest.substr(hash + 1), ":@/?")) return std::nullopt;
    rest = rest.substr(0, hash);
  }
  if (size_t question = rest.find('?'); question != std::string_view::npos) {
    if (!onlyAllowed(rest.substr(question + 1), ":@/?")) return std::nullopt;
    rest = rest.substr(0, question);
  }

  URIParts parts;
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    std::optional<std::string> host = authorityHost(rest.substr(0, slash));
    if (!host) return std::nullopt;
    parts.host = std::move(*host);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  if (!onlyAllowed(rest, ":@/")) return std::nullopt;
  parts.path = std::string(rest);
  return parts;
}

bool validURI(const std::string& address) { return parseURI(address).has_value(); }

}  // namespace zirta::platform
