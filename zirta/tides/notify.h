// Every alert of the system goes out through deliver(): to the desktop's notification server
// ("desktop") or to the companion application Trelvo, which listens on a Unix socket in the user's
// Library. Also composes the tide summary from the debts, and opens Mail hidden before a tide
// and closes it afterwards when we were the ones who opened it. Thread-safe: calls share nothing
// but the preference store.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zirta/core/clock.h"
#include "zirta/core/debt.h"
#include "zirta/core/settings.h"
#include "zirta/platform/home.h"
#include "zirta/platform/notifications.h"
#include "zirta/platform/preferences.h"
#include "zirta/tides/texts.h"

namespace zirta {

// Application identifiers.
inline constexpr const char* kTrelvoApp = "local.trelvo.dynamic";
inline constexpr const char* kMailApp = "com.apple.mail";

// The tool that opens Mail hidden. It exists only on macOS: elsewhere Mail is never opened.
#ifdef __APPLE__
inline constexpr const char* kOpenTool = "/usr/bin/open";
#else
inline constexpr const char* kOpenTool = "";
#endif

struct TitleAndBody {
  std::string title;
  std::string body;

  bool operator==(const TitleAndBody&) const = default;
};

// The tide summary of `debts` (already in the scan's order) with their waiting times at `now`:
// the count in the title, the first three senders with their ages in the body. Nothing for no
// debts.
std::optional<TitleAndBody> notifyTitleAndBody(const std::vector<Debt>& debts,
                                               double now = nowSeconds());

// How a desktop notification presents an alert: its urgency and category, and where a click
// opens the window. Trelvo gets the title and the body alone.
struct AlertStyle {
  platform::Urgency urgency = platform::Urgency::kNormal;
  std::string category;
  // A conversation's key (Debt::key) or a star ("stella:" and its id); empty: no action.
  std::string target;
  // With a target: a button "Apri" too, beside the click on the notification.
  bool openButton = false;
};

// The style of a wave, urgent whatever the desktop's silence: critical, and a mail's category
// for a mail. Opens the conversation.
AlertStyle waveStyle(const Debt& debt);
// The style of a tide summary: normal, opening the first conversation when there is one.
AlertStyle tideStyle(const std::vector<Debt>& debts);
// The target of the star `id` for AlertStyle::target.
std::string starTarget(const std::string& id);

// Sends the alert where settings.alerts says and gives where it went:
// tide_texts::kDeliveredToTrelvo, tide_texts::kDeliveredToMac (also when the desktop refused; the
// refusal is then appended to `problems` when given) or tide_texts::kTrelvoClosed. May block up to
// about 30 seconds. `home` holds Trelvo's socket.
std::string deliver(const std::string& title, const std::string& body, const Settings& settings,
                    std::vector<std::string>* problems = nullptr,
                    const std::filesystem::path& home = platform::home(),
                    const AlertStyle& style = {});

// Library/Application Support/Trelvo/agents.sock under `home`.
std::filesystem::path trelvoSocketPath(const std::filesystem::path& home = platform::home());

// Writes one message for Trelvo, a compact JSON object and a line feed, on a fresh connection
// to its socket, reading no answer. True when every byte was written within 2 seconds of the
// call; false when the path does not fit a socket address (over 103 bytes), nobody listens, the
// listener accepts no connection or reads nothing in that time, or the texts are not valid
// UTF-8.
bool sendToTrelvo(const std::string& title, const std::string& message,
                  const std::filesystem::path& home = platform::home());

// Shows a desktop notification; notifications sent within the same second replace each other.
// When the desktop refuses (no bus, no server, an error), appends
// tide_texts::kMacNotificationsRefused to `problems` when given and answers false.
bool sendToMac(const std::string& title, const std::string& message,
               std::vector<std::string>* problems = nullptr, const AlertStyle& style = {});

// Whether Trelvo and Mail are running now.
bool trelvoRunning();
bool mailRunning();

// When Mail is not running, starts `openTool` ("-g -j -b com.apple.mail": in the background,
// hidden), waits for it and remembers under "openedMail" that we opened Mail. An empty or
// missing tool opens nothing and remembers nothing. False when that could not be remembered.
[[nodiscard]] bool openMailHidden(
    const std::string& openTool = kOpenTool,
    const platform::Preferences& store = platform::Preferences::standard());

// When "openedMail" is set: removes it and, once that is stored, asks Mail to quit. False when
// the store could not be written (Mail is then left open, to be closed by a later run).
[[nodiscard]] bool closeMailIfOpenedByUs(
    const platform::Preferences& store = platform::Preferences::standard());

}  // namespace zirta
