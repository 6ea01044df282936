#include "zirta/tides/notify.h"

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "zirta/core/time_forms.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/command_runner.h"
#include "zirta/platform/notifications.h"
#include "zirta/platform/preferences.h"
#include "zirta/platform/unix_socket.h"
#include "zirta/tides/texts.h"

namespace zirta {

namespace texts = tide_texts;

namespace {

using nlohmann::json;

// The senders named in the body; the rest are counted.
constexpr size_t kNamedInBody = 3;

// All our notifications carry this prefix and the second they were sent.
constexpr const char* kIdentifierPrefix = "orlea.zirta.";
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

bool sendToTrelvo(const std::string& title, const std::string& message,
                  const std::filesystem::path& home) {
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
    return false;
  }
  // A local socket normally connects and takes the message at once; one whose owner hangs must
  // not hold the caller, so both steps share one short deadline.
  return platform::sendToUnixSocket(trelvoSocketPath(home), line, kTrelvoDeadline,
                                    kTrelvoRetryStep);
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
