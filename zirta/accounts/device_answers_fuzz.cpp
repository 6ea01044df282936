// Feeds arbitrary answers to GitHub's device sign-in: a start, then a wait. The input is split at
// NUL bytes into answers, taken in turn by each request (the device-code answer first, then the
// token answers, the last one repeating); each is read as a JSON body. Time passes only in the
// sign-in's pauses. No keyring is reached: the process has no session bus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/accounts/github_device.h"

namespace {

class SteppedClock : public zirta::DeviceClock {
 public:
  double now() override { return now_; }
  void sleep(double seconds) override { now_ += seconds; }
  void pass(double seconds) { now_ += seconds; }

 private:
  double now_ = 1.8e9;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("XDG_RUNTIME_DIR");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> answers;
  for (size_t start = 0;;) {
    size_t end = text.find('\0', start);
    answers.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  static const zirta::platform::Preferences store("/nonexistent/zirta-fuzz-home");
  SteppedClock clock;
  zirta::DeviceContext context;
  context.hosts = zirta::defaultApiHosts();
  context.clientId = "Iv1.fuzz";
  context.clock = &clock;
  context.store = store;
  context.putOnClipboard = [](const std::string&) { return true; };
  context.openURI = [](const std::string&) { return true; };
  size_t next = 0, requests = 0;
  context.call = [&](const zirta::HttpJSONRequest&) {
    // Requests take time too: past a few dozen, the wait is over whatever pause was asked for.
    if (++requests > 64) {
      clock.pass(1000);
      return zirta::HttpJSONAnswer{};
    }
    std::string_view answer = answers[std::min(next++, answers.size() - 1)];
    return zirta::HttpJSONAnswer{200, zirta::decodeJSONBody(answer)};
  };
  zirta::githubStartConnect(context).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  zirta::githubWaitConnect(600, context)
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
