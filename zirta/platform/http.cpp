/*
 * Each request is checked with `sendable` before it reaches the desktop module, which performs the
 * exchange. An unsendable request or a missing module yields a default `HttpResponse` with status
 * 0. `httpRequests` passes only the sendable requests in one batch and puts each answer back at
 * its request's position.
 */
#include "zirta/platform/http.h"

#include "zirta/platform/desktop_module.h"

namespace zirta::platform {

namespace {

bool holdsLineBreakOrNul(const std::string& text) {
  // The explicit length 3 puts the NUL into the set; a plain literal would end at it.
  return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool startsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool sendable(const HttpRequest& request) {
  if (!startsWithNoCase(request.url, "http://") && !startsWithNoCase(request.url, "https://")) {
    return false;
  }
  if (request.method.empty()) return false;
  for (char c : request.method) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || holdsLineBreakOrNul(name) || holdsLineBreakOrNul(value)) return false;
    // A colon in a name would split it into a different name and value on the wire.
    if (name.find(':') != std::string::npos) return false;
  }
  return true;
}

HttpResponse httpRequest(const HttpRequest& request) {
  if (!sendable(request)) return {};
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return {};
  return desktop->httpRequest(request);
}

std::vector<HttpResponse> httpRequests(const std::vector<HttpRequest>& requests) {
  std::vector<HttpResponse> answers(requests.size());
  std::vector<HttpRequest> toSend;
  // positions[k] is the index in `requests` of toSend[k]: with only 0 and 2 sendable, sent[1] goes
  // to answers[2].
  std::vector<size_t> positions;
  for (size_t i = 0; i < requests.size(); ++i) {
    if (sendable(requests[i])) {
      toSend.push_back(requests[i]);
      positions.push_back(i);
    }
  }
  if (toSend.empty()) return answers;
  const DesktopTable* desktop = desktopModule();
  if (desktop == nullptr) return answers;
  std::vector<HttpResponse> sent = desktop->httpRequests(toSend);
  // Also bounded by sent.size(), so a short reply from the module leaves the remaining answers at
  // status 0.
  for (size_t i = 0; i < positions.size() && i < sent.size(); ++i) {
    answers[positions[i]] = std::move(sent[i]);
  }
  return answers;
}

}  // namespace zirta::platform
