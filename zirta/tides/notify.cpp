#include "zirta/tides/notify.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>
#include <thread>

#include "zirta/core/time_forms.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/command_runner.h"
#include "zirta/platform/notifications.h"
#include "zirta/platform/preferences.h"
#include "zirta/tides/texts.h"

namespace zirta {

namespace texts = tide_texts;

namespace {

using nlohmann::json;

// The senders named in the body; the rest are counted.
constexpr size_t kNamedInBody = 3;

// All our notifications carry this prefix and the second they were sent.
constexpr const char* kIdentifierPrefix = "orlea.zirta.";
// The longest path a Unix socket address holds, without its terminating zero.
constexpr size_t kMaxSocketPath = 103;
// How long connecting to Trelvo and handing it a message may take together, and how often a
// connection refused for a full backlog is tried again meanwhile.
constexpr auto kTrelvoDeadline = std::chrono::seconds(2);
constexpr auto kTrelvoRetryStep = std::chrono::milliseconds(50);
// How long opening Mail may take before we stop waiting for the tool.
constexpr double kOpenToolTimeout = 60;

constexpr const char* kOpenedMailKey = "openedMail";

}  // namespace

std::optional<TitleAndBody> notifyTitleAndBody(const std::vector<Debt>& debts, double now) {
  if (debts.empty()) return std::nullopt;
  TitleAndBody summary;
  summary.title = debts.size() == 1 ? std::string(texts::kOneTitle)
                                    : fill(texts::kManyTitle, {std::to_string(debts.size())});
  for (size_t i = 0; i < debts.size() && i < kNamedInBody; ++i) {
    if (i > 0) summary.body += ", ";
    summary.body += fill(texts::kSummarySender, {debts[i].who, age(debts[i].hours(now))});
  }
  if (debts.size() > kNamedInBody) {
    summary.body += fill(texts::kMoreBody, {std::to_string(debts.size() - kNamedInBody)});
  }
  return summary;
}

AlertStyle waveStyle(const Debt& debt) {
  return {platform::Urgency::kCritical,
          debt.channel == kChannelMail ? texts::kMailCategory : texts::kMessageCategory, debt.key(),
          false};
}

AlertStyle tideStyle(const std::vector<Debt>& debts) {
  return {platform::Urgency::kNormal, texts::kMessageCategory,
          debts.empty() ? std::string() : debts.front().key(), false};
}

std::string starTarget(const std::string& id) { return texts::kStarTargetPrefix + id; }

std::string deliver(const std::string& title, const std::string& body, const Settings& settings,
                    std::vector<std::string>* problems, const std::filesystem::path& home,
                    const AlertStyle& style) {
  switch (settings.alerts) {
    case AlertTarget::kTrelvo:
      return sendToTrelvo(title, body, home) ? texts::kDeliveredToTrelvo : texts::kTrelvoClosed;
    case AlertTarget::kMac:
      break;
    case AlertTarget::kAuto:
      if (trelvoRunning() && sendToTrelvo(title, body, home)) return texts::kDeliveredToTrelvo;
      break;
  }
  sendToMac(title, body, problems, style);
  return texts::kDeliveredToMac;
}

std::filesystem::path trelvoSocketPath(const std::filesystem::path& home) {
  return home / "Library" / "Application Support" / "Trelvo" / "agents.sock";
}

namespace {

using TrelvoClock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, at least 0.
int msUntil(TrelvoClock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TrelvoClock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// Waits until `fd` is writable or `deadline` passes.
bool waitWritable(int fd, TrelvoClock::time_point deadline) {
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    int ready = poll(&p, 1, msUntil(deadline));
    if (ready > 0) return (p.revents & POLLOUT) != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Connects the non-blocking `fd` before `deadline`. A listener whose backlog is full refuses
// with EAGAIN rather than waiting, so the attempt is repeated until the deadline.
bool connectBefore(int fd, const sockaddr_un& address, TrelvoClock::time_point deadline) {
  for (;;) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EINPROGRESS) {
      int error = 0;
      socklen_t size = sizeof error;
      return waitWritable(fd, deadline) &&
             getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (errno != EAGAIN || msUntil(deadline) == 0) return false;
    std::this_thread::sleep_for(
        std::min<TrelvoClock::duration>(kTrelvoRetryStep, deadline - TrelvoClock::now()));
  }
}

// Writes all of `bytes` to the non-blocking `fd` before `deadline`.
bool sendBefore(int fd, std::string_view bytes, TrelvoClock::time_point deadline) {
  while (!bytes.empty()) {
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!waitWritable(fd, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool sendToTrelvo(const std::string& title, const std::string& message,
                  const std::filesystem::path& home) {
  const std::string path = trelvoSocketPath(home).string();
  sockaddr_un address{};
  static_assert(sizeof address.sun_path > kMaxSocketPath);
  if (path.size() > kMaxSocketPath) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  // A local socket normally connects and takes the message at once; one whose owner hangs must
  // not hold the caller, so both steps share one short deadline.
  const auto deadline = TrelvoClock::now() + kTrelvoDeadline;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (!connectBefore(fd, address, deadline)) {
    close(fd);
    return false;
  }
  std::string line;
  try {
    json request = {{"source", "mcp"},
                    {"wait", false},
                    {"payload",
                     {{"tool", "trelvo_notify"},
                      {"arguments", {{"title", validUTF8(title)}, {"message", validUTF8(message)}}},
                      {"agent", "Orlea"}}}};
    line = request.dump() + "\n";
  } catch (const json::exception&) {
    close(fd);
    return false;
  }
  const bool sent = sendBefore(fd, line, deadline);
  close(fd);
  return sent;
}

bool sendToMac(const std::string& title, const std::string& message,
               std::vector<std::string>* problems, const AlertStyle& style) {
  // The bus refuses a whole notification for one invalid byte in a name: such bytes become U+FFFD.
  platform::DesktopNotification notification{
      .title = validUTF8(title),
      .body = validUTF8(message),
      .identifier =
          kIdentifierPrefix + std::to_string(static_cast<int64_t>(std::floor(nowSeconds()))),
      .urgency = style.urgency,
      .category = style.category,
      .target = validUTF8(style.target),
      .openLabel = style.openButton ? texts::kOpenAction : ""};
  if (platform::showNotification(notification)) return true;
  if (problems != nullptr) problems->push_back(texts::kMacNotificationsRefused);
  return false;
}

bool trelvoRunning() { return platform::nameHasOwner(kTrelvoApp); }

bool mailRunning() { return platform::nameHasOwner(kMailApp); }

bool openMailHidden(const std::string& openTool, const platform::Preferences& store) {
  if (mailRunning()) return true;
  if (openTool.empty() || !platform::firstExisting({openTool})) return true;
  // Whatever the tool answers, Mail is now on its way: remember to close it after the tide.
  (void)platform::run(openTool, {"-g", "-j", "-b", kMailApp}, kOpenToolTimeout);
  return store.set(kOpenedMailKey, true);
}

bool closeMailIfOpenedByUs(const platform::Preferences& store) {
  auto opened = store.get(kOpenedMailKey);
  if (!opened || *opened != true) return true;
  if (!store.remove(kOpenedMailKey)) return false;
  platform::askToQuit(kMailApp);
  return true;
}

}  // namespace zirta
