#include "zirta/tides/notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "zirta/core/time_forms.h"
#include "zirta/platform/command_runner.h"
#include "zirta/platform/notifications.h"

namespace zirta {

namespace {

using nlohmann::json;

constexpr const char* kOneTitle = "1 messaggio da leggere e rispondere";
constexpr const char* kManyTitle = " conversazioni da leggere e rispondere";
constexpr const char* kMoreBody = " e altre ";
// The senders named in the body; the rest are counted.
constexpr size_t kNamedInBody = 3;

// All our notifications carry this prefix and the second they were sent.
constexpr const char* kIdentifierPrefix = "orlea.zirta.";
// The longest path a Unix socket address holds, without its terminating zero.
constexpr size_t kMaxSocketPath = 103;
// How long opening Mail may take before we stop waiting for the tool.
constexpr double kOpenToolTimeout = 60;

constexpr const char* kOpenedMailKey = "openedMail";

}  // namespace

std::optional<TitleAndBody> notifyTitleAndBody(const std::vector<Debt>& debts, double now) {
  if (debts.empty()) return std::nullopt;
  TitleAndBody summary;
  summary.title = debts.size() == 1 ? kOneTitle : std::to_string(debts.size()) + kManyTitle;
  for (size_t i = 0; i < debts.size() && i < kNamedInBody; ++i) {
    if (i > 0) summary.body += ", ";
    summary.body += debts[i].who + " (" + age(debts[i].hours(now)) + ")";
  }
  if (debts.size() > kNamedInBody) {
    summary.body += kMoreBody + std::to_string(debts.size() - kNamedInBody);
  }
  return summary;
}

std::string deliver(const std::string& title, const std::string& body, const Settings& settings,
                    std::vector<std::string>* problems, const std::filesystem::path& home) {
  switch (settings.alerts) {
    case AlertTarget::kTrelvo:
      return sendToTrelvo(title, body, home) ? kDeliveredToTrelvo : kTrelvoClosed;
    case AlertTarget::kMac:
      break;
    case AlertTarget::kAuto:
      if (trelvoRunning() && sendToTrelvo(title, body, home)) return kDeliveredToTrelvo;
      break;
  }
  sendToMac(title, body, problems);
  return kDeliveredToMac;
}

std::filesystem::path trelvoSocketPath(const std::filesystem::path& home) {
  return home / "Library" / "Application Support" / "Trelvo" / "agents.sock";
}

bool sendToTrelvo(const std::string& title, const std::string& message,
                  const std::filesystem::path& home) {
  const std::string path = trelvoSocketPath(home).string();
  sockaddr_un address{};
  static_assert(sizeof address.sun_path > kMaxSocketPath);
  if (path.size() > kMaxSocketPath) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return false;
  }
  std::string line;
  try {
    json request = {{"source", "mcp"},
                    {"wait", false},
                    {"payload",
                     {{"tool", "trelvo_notify"},
                      {"arguments", {{"title", title}, {"message", message}}},
                      {"agent", "Orlea"}}}};
    line = request.dump() + "\n";
  } catch (const json::exception&) {  // text that is not UTF-8
    close(fd);
    return false;
  }
  ssize_t written = send(fd, line.data(), line.size(), MSG_NOSIGNAL);
  close(fd);
  return written == static_cast<ssize_t>(line.size());
}

bool sendToMac(const std::string& title, const std::string& message,
               std::vector<std::string>* problems) {
  platform::DesktopNotification notification{
      title, message,
      kIdentifierPrefix + std::to_string(static_cast<int64_t>(std::floor(nowSeconds())))};
  if (platform::showNotification(notification)) return true;
  if (problems != nullptr) problems->push_back(kMacNotificationsRefused);
  return false;
}

bool trelvoRunning() { return platform::nameHasOwner(kTrelvoApp); }

bool mailRunning() { return platform::nameHasOwner(kMailApp); }

void openMailHidden(const std::string& openTool, const platform::Preferences& store) {
  if (mailRunning()) return;
  if (openTool.empty() || !platform::firstExisting({openTool})) return;
  // Whatever the tool answers, Mail is now on its way: remember to close it after the tide.
  (void)platform::run(openTool, {"-g", "-j", "-b", kMailApp}, kOpenToolTimeout);
  store.set(kOpenedMailKey, true);
}

void closeMailIfOpenedByUs(const platform::Preferences& store) {
  auto opened = store.get(kOpenedMailKey);
  if (!opened || *opened != true) return;
  store.remove(kOpenedMailKey);
  platform::askToQuit(kMailApp);
}

}  // namespace zirta
