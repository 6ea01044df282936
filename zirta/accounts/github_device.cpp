/*
 * Runs GitHub's device sign-in. githubStartConnect posts the client id for a code and records the
 * device code, poll interval and expiry as the single pending sign-in. It then hands the user code
 * to the clipboard and opens the device page. githubWaitConnect polls the token endpoint with that
 * device code until it gets a token, a refusal, expiry or its own deadline. Both go through
 * formPost, which drops redirected or non-object answers, and deviceLock is released before any
 * request, pause or clipboard call.
 */
#include "zirta/accounts/github_device.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "zirta/accounts/texts.h"
#include "zirta/accounts/token_store.h"
#include "zirta/core/clock.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/clipboard.h"
#include "zirta/platform/local_model.h"
#include "zirta/platform/open_uri.h"
#include "zirta/platform/uri.h"
#include "zirta/stars/stars_cycle.h"

#ifndef ZIRTA_GITHUB_CLIENT_ID
// A build without ZIRTA_GITHUB_CLIENT_ID gets a value beginning with "__". githubOAuthReady
// rejects it, so every start fails with kNoClientId.
#define ZIRTA_GITHUB_CLIENT_ID "__GITHUB_CLIENT_ID__"
#endif

namespace zirta {

namespace {

using nlohmann::json;

// The polling interval when GitHub names none, and the shortest we ever poll at.
constexpr double kDefaultInterval = 5;
constexpr double kDefaultLifetime = 900;
// Added to the interval on each slow_down answer: 5, then 10, then 15 seconds between polls.
constexpr double kSlowDownStep = 5;
constexpr const char* kGrantType = "urn:ietf:params:oauth:grant-type:device_code";

class SystemDeviceClock : public DeviceClock {
 public:
  double now() override { return nowSeconds(); }
  // Zero and negative pauses return at once.
  void sleep(double seconds) override {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
};

std::mutex deviceLock;
// One sign-in at a time; a new start overwrites it.
std::optional<PendingDevice> pending;  // guarded by deviceLock

// Clears the sign-in only when it is still the one with `deviceCode`: a start made meanwhile
// stays.
void clearPending(const std::string& deviceCode) {
  std::lock_guard lock(deviceLock);
  if (pending && pending->deviceCode == deviceCode) pending.reset();
}

json failure(std::string_view message) { return json{{"errore", message}}; }

// Copies letters, marks and digits as their UTF-8 bytes and percent-encodes every byte of any
// other code point in uppercase hex, so "a b" becomes "a%20b" while "é" stays. A code point read
// as U+FFFD is encoded byte by byte too.
std::string formValue(std::string_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < value.size();) {
    size_t start = i;
    char32_t c = nextCodePoint(value, i);
    bool keep = c != 0xFFFD && (U_GET_GC_MASK(static_cast<UChar32>(c)) &
                                (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
    if (keep) {
      out.append(value.substr(start, i - start));
      continue;
    }
    for (size_t b = start; b < i; ++b) {
      auto byte = static_cast<unsigned char>(value[b]);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// The address the user is sent to: GitHub's `offered` page when it is safe to open, else the
// device page on GitHub's web host.
std::string devicePage(const json& offered, const ApiHosts& hosts) {
  const std::string fallback = hosts.base(kGithubWeb) + "/login/device";
  if (!offered.is_string()) return fallback;
  const std::string& address = offered.get_ref<const std::string&>();
  if (!platform::validURI(address)) return fallback;
  // The scheme is compared in lower case, so an address starting "HTTPS:" counts as https.
  std::string scheme = address.substr(0, address.find(':'));
  for (char& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (scheme == "https") return address;
  // Plain http is allowed only while GitHub's web host is overridden and the offered address
  // itself is loopback.
  if (scheme == "http" && hosts.replaced(kGithubWeb) && platform::isLoopbackAddress(address)) {
    return address;
  }
  return fallback;
}

// A positive finite number of `value`, else `fallback`.
double positiveOr(const json& value, double fallback) {
  if (!value.is_number()) return fallback;
  double n = value.get<double>();
  // NaN, infinities, zero and negatives fall back.
  return std::isfinite(n) && n > 0 ? n : fallback;
}

}  // namespace

DeviceClock& systemDeviceClock() {
  static SystemDeviceClock clock;
  return clock;
}

std::string githubClientId() { return ZIRTA_GITHUB_CLIENT_ID; }

// Any id not starting with "__" counts as ready, an empty one included.
bool githubOAuthReady(const std::string& clientId) { return !clientId.starts_with("__"); }

DeviceContext::DeviceContext()
    : putOnClipboard(platform::putOnClipboard), openURI(platform::openURI) {}

std::optional<json> formPost(const HttpCall& call, const std::string& url,
                             const std::vector<std::pair<std::string, std::string>>& fields,
                             double timeout) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += name + "=" + formValue(value);
  }
  if (!call) return std::nullopt;
  HttpJSONAnswer answer =
      call(HttpJSONRequest{url,
                           "POST",
                           {{"Content-Type", "application/x-www-form-urlencoded"}},
                           std::move(body),
                           timeout});
  // An answer from wherever a redirect led is not GitHub's: it could hand us anyone's token.
  if (answer.elsewhere || !answer.body || !answer.body->is_object()) return std::nullopt;
  return std::move(answer.body);
}

std::optional<PendingDevice> pendingDevice() {
  std::lock_guard lock(deviceLock);
  return pending;
}

json githubStartConnect(const DeviceContext& context) {
  if (!githubOAuthReady(context.clientId)) return failure(account_texts::kNoClientId);
  std::optional<json> answer =
      formPost(context.call, context.hosts.base(kGithubWeb) + "/login/device/code",
               {{"client_id", context.clientId}, {"scope", "repo"}});
  // Missing either code means nothing usable came back, reported as GitHub not answering.
  if (!answer || !(*answer)["device_code"].is_string() || !(*answer)["user_code"].is_string()) {
    return failure(account_texts::kGithubSilent);
  }
  const std::string userCode = (*answer)["user_code"].get<std::string>();
  const std::string page = devicePage((*answer)["verification_uri"], context.hosts);
  double lifetime = kDefaultLifetime;
  // Any finite expires_in is kept, zero or negative included, which leaves the sign-in already
  // expired at its first wait.
  if (const json& expires = (*answer)["expires_in"]; expires.is_number()) {
    double n = expires.get<double>();
    if (std::isfinite(n)) lifetime = n;
  }
  // The interval is at least kDefaultInterval: 1 becomes 5, 10 stays 10, and a missing or
  // non-positive one gives 5.
  PendingDevice started{
      (*answer)["device_code"].get<std::string>(),
      std::max(positiveOr((*answer)["interval"], kDefaultInterval), kDefaultInterval),
      context.clock->now() + lifetime};
  {
    // Replaces any earlier sign-in; the lock is released before the clipboard and browser calls.
    std::lock_guard lock(deviceLock);
    pending = std::move(started);
  }
  if (context.putOnClipboard) context.putOnClipboard(userCode);
  if (context.openURI) context.openURI(page);
  return json{{"codice", userCode}, {"dove", page}};
}

json githubWaitConnect(double wait, const DeviceContext& context) {
  // A copy taken under the lock, so polling and pauses never hold it.
  std::optional<PendingDevice> polled = pendingDevice();
  if (!polled) return failure(account_texts::kNoSignInPending);
  // With a wait of zero the loop never runs: the result is expiry if it has passed, else still
  // waiting.
  if (!std::isfinite(wait) || wait < 0) wait = 0;
  DeviceClock& clock = *context.clock;
  double interval = polled->interval;
  // Example: now 1000, wait 50 and expiry 1030 give a deadline of 1030.
  const double deadline = std::min(clock.now() + wait, polled->expiry);
  const std::string tokenURL = context.hosts.base(kGithubWeb) + "/login/oauth/access_token";
  while (clock.now() < deadline) {
    std::optional<json> answer = formPost(context.call, tokenURL,
                                          {{"client_id", context.clientId},
                                           {"device_code", polled->deviceCode},
                                           {"grant_type", kGrantType}});
    // No answer, or one without a string access_token, falls through to the error handling.
    const json& token = answer ? (*answer)["access_token"] : json();
    if (token.is_string()) {
      clearPending(polled->deviceCode);
      if (!saveToken("github", token.get<std::string>()))
        return failure(account_texts::kSignInNotSaved);
      (void)context.store.remove(kProjectCheckKeyPrefix + std::string("github"));
      return json{{"ok", true}};
    }
    std::string error;
    if (answer && (*answer)["error"].is_string()) error = (*answer)["error"].get<std::string>();
    if (error == "slow_down") {
      // Raises only the local interval: the pending record keeps its value, so the next wait
      // starts from it again.
      interval += kSlowDownStep;
    } else if (error == "access_denied") {
      clearPending(polled->deviceCode);
      return failure(account_texts::kSignInCancelled);
    } else if (error == "expired_token") {
      clearPending(polled->deviceCode);
      return failure(account_texts::kCodeExpired);
    }
    // Any other answer, authorization_pending or none included, just pauses, and that pause may
    // run past the deadline by one interval.
    clock.sleep(interval);
  }
  // Reaching the expiry without an answer is reported as expiry, not as waiting.
  if (clock.now() >= polled->expiry) return failure(account_texts::kCodeExpired);
  return json{{"attesa", true}};
}

}  // namespace zirta
