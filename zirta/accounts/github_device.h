// Connecting GitHub without a hand-made token: the device sign-in, in which the user types a
// short code on GitHub's device page. A start asks GitHub for a code, puts it on the clipboard
// and opens the page; waits then poll GitHub until the user approved (the token is stored like a
// pasted one), refused, or the code expired. The one sign-in in progress lives in memory under a
// lock that is never held across a request or a pause. Thread-safe; waits block their caller.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zirta/accounts/connector.h"
#include "zirta/accounts/vendors.h"
#include "zirta/platform/preferences.h"

namespace zirta {

// The time of the sign-in, so that tests can let it pass without waiting.
class DeviceClock {
 public:
  virtual ~DeviceClock() = default;
  // Seconds since 1970.
  virtual double now() = 0;
  virtual void sleep(double seconds) = 0;
};

// The real clock and pause.
DeviceClock& systemDeviceClock();

// The OAuth client identifier of this build; a value that begins with "__" is the placeholder of
// a build made without one.
std::string githubClientId();
// Whether `clientId` is a real identifier (it does not begin with "__").
bool githubOAuthReady(const std::string& clientId = githubClientId());

// What a sign-in uses. The defaults are the real ones.
struct DeviceContext {
  HttpCall call = [](const HttpJSONRequest& request) { return httpJSON(request); };
  ApiHosts hosts = apiHosts();
  std::string clientId = githubClientId();
  DeviceClock* clock = &systemDeviceClock();
  platform::Preferences store = platform::Preferences::standard();
  // Clears the clipboard and puts the code on it; opens the device page in the browser.
  std::function<bool(const std::string&)> putOnClipboard;
  std::function<bool(const std::string&)> openURI;
  DeviceContext();
};

// A POST of `fields` as a form, in their order (names as they are, values with everything but
// Unicode letters, marks and digits percent-encoded as UTF-8 bytes). The answer's JSON object,
// whatever its status; nothing when it is not an object.
std::optional<nlohmann::json> formPost(
    const HttpCall& call, const std::string& url,
    const std::vector<std::pair<std::string, std::string>>& fields, double timeout = 20);

// The sign-in in progress.
struct PendingDevice {
  std::string deviceCode;
  double interval = 5;  // seconds between polls
  double expiry = 0;    // seconds since 1970
};
std::optional<PendingDevice> pendingDevice();

// Starts a sign-in, replacing any earlier one: {"codice": user code, "dove": the page to type it
// on} or {"errore": message}. The page is GitHub's answer only when it is an https address (or an
// http address on loopback while GitHub's web host is replaced by a loopback one); otherwise
// GitHub's own device page.
nlohmann::json githubStartConnect(const DeviceContext& context = {});

// How long one wait lasts unless told otherwise, in seconds.
inline constexpr double kGithubWaitSeconds = 50;

// Polls GitHub for at most `wait` seconds (plus one pause and one request): {"ok": true} once
// the token is stored, {"attesa": true} while the user has not answered, or {"errore": message}.
nlohmann::json githubWaitConnect(double wait = kGithubWaitSeconds,
                                 const DeviceContext& context = {});

}  // namespace zirta
