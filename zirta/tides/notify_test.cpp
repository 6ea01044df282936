#include "zirta/tides/notify.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "testing/private_bus.h"
#include "testing/silent_socket.h"
#include "testing/temp_home.h"
#include "testing/unix_listener.h"
#include "zirta/platform/bus_stand_in.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::BusStandIn;

constexpr double kNow = 1797273060;  // 2026-12-14 18:31 UTC
constexpr double kHour = 3600;

// Sets the debt's date `hours` before kNow, so its age at kNow is exactly that many hours; for
// example, 30 puts the date 108000 seconds back.
Debt debt(const std::string& who, double hours) {
  Debt d;
  d.channel = kChannelMessages;
  d.who = who;
  d.date = kNow - hours * kHour;
  return d;
}

// The five-debt case shows that half an hour prints as "0 h" and that the tail counts the debts
// past the third: 5 - 3 = 2.
TEST(TideSummary, CountsTheDebtsAndNamesTheFirstThreeWithTheirAges) {
  struct Case {
    std::vector<Debt> debts;
    std::optional<TitleAndBody> expected;
  } cases[] = {
      {{}, std::nullopt},
      {{debt("Anna", 5)}, TitleAndBody{"1 messaggio da leggere e rispondere", "Anna (5 h)"}},
      {{debt("Anna", 5), debt("Bruno", 30), debt("Carla", 50)},
       TitleAndBody{"3 conversazioni da leggere e rispondere",
                    "Anna (5 h), Bruno (da ieri), Carla (da 2 giorni)"}},
      {{debt("Anna", 5), debt("Bruno", 30), debt("Carla", 50), debt("Dario", 1)},
       TitleAndBody{"4 conversazioni da leggere e rispondere",
                    "Anna (5 h), Bruno (da ieri), Carla (da 2 giorni) e altre 1"}},
      {{debt("Anna", 0.5), debt("Bruno", 2), debt("Carla", 3), debt("Dario", 4), debt("Elsa", 5)},
       TitleAndBody{"5 conversazioni da leggere e rispondere",
                    "Anna (0 h), Bruno (2 h), Carla (3 h) e altre 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debts.size());
    // Comparing optionals makes an empty list fail unless it yields nullopt, not an empty title.
    EXPECT_EQ(notifyTitleAndBody(c.debts, kNow), c.expected);
  }
}

// Checks that `bytes` is one compact JSON object and a single line feed carrying the alert.
void expectTrelvoMessage(const std::string& bytes, const std::string& title,
                         const std::string& message) {
  ASSERT_FALSE(bytes.empty());
  // The first line feed being at the last index proves there is exactly one, and that it ends the
  // message.
  EXPECT_EQ(bytes.find('\n'), bytes.size() - 1) << bytes;
  json expected = {{"source", "mcp"},
                   {"wait", false},
                   {"payload",
                    {{"tool", "trelvo_notify"},
                     {"arguments", {{"title", title}, {"message", message}}},
                     {"agent", "Orlea"}}}};
  // Parsing without exceptions turns malformed bytes into a discarded value that fails the
  // comparison instead of throwing.
  EXPECT_EQ(json::parse(bytes.substr(0, bytes.size() - 1), nullptr, false), expected) << bytes;
  // Byte equality with dump() also pins the compact form and nlohmann's sorted key order.
  EXPECT_EQ(bytes, expected.dump() + "\n");
}

TEST(AlertDelivery, GoesWhereTheSettingsSayAndFallsBackToTheDesktopOnlyInAuto) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  struct Case {
    const char* name;
    AlertTarget target;
    bool trelvoRuns;
    bool trelvoListens;
    bool desktopServer;
    std::string answer;
    size_t toTrelvo;
    size_t toDesktop;
    std::vector<std::string> problems;
  } cases[] = {
      {"trelvo, listening", AlertTarget::kTrelvo, true, true, true, "Trelvo", 1, 0, {}},
      {"trelvo, listening but not seen running",
       AlertTarget::kTrelvo,
       false,
       true,
       true,
       "Trelvo",
       1,
       0,
       {}},
      {"trelvo, socket missing: no fallback",
       AlertTarget::kTrelvo,
       true,
       false,
       true,
       "nessuno: Trelvo è chiusa",
       0,
       0,
       {}},
      {"auto, Trelvo running and listening",
       AlertTarget::kAuto,
       true,
       true,
       true,
       "Trelvo",
       1,
       0,
       {}},
      {"auto, Trelvo not running: no socket opened",
       AlertTarget::kAuto,
       false,
       true,
       true,
       "desktop",
       0,
       1,
       {}},
      {"auto, Trelvo running without its socket",
       AlertTarget::kAuto,
       true,
       false,
       true,
       "desktop",
       0,
       1,
       {}},
      {"mac, even with Trelvo there", AlertTarget::kMac, true, true, true, "desktop", 0, 1, {}},
      {"mac, no notification server",
       AlertTarget::kMac,
       false,
       false,
       false,
       "desktop",
       0,
       0,
       {"notifiche del desktop non disponibili"}},
      {"auto, nothing at all",
       AlertTarget::kAuto,
       false,
       false,
       false,
       "desktop",
       0,
       0,
       {"notifiche del desktop non disponibili"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    std::unique_ptr<BusStandIn> trelvo, server;
    // Owning the application's bus name is what trelvoRunning checks; in auto mode without it, no
    // socket is tried even when one listens.
    if (c.trelvoRuns) {
      ASSERT_TRUE(trelvo = BusStandIn::own(bus.address(), kTrelvoApp));
    }
    if (c.desktopServer) {
      ASSERT_TRUE(server = BusStandIn::own(bus.address(), "org.freedesktop.Notifications"));
    }
    std::optional<testing::UnixListener> listener;
    // The listener must be bound before deliver runs so that the connection can succeed.
    if (c.trelvoListens) listener.emplace(trelvoSocketPath(home.path()));
    Settings settings;
    settings.alerts = c.target;
    std::vector<std::string> problems;
    EXPECT_EQ(
        deliver("Una stella è rossa", "Vercel: build fallita", settings, &problems, home.path()),
        c.answer);
    EXPECT_EQ(problems, c.problems);
    if (listener) {
      auto received = listener->waitFor(c.toTrelvo, 5);
      ASSERT_EQ(received.size(), c.toTrelvo);
      if (c.toTrelvo == 1) {
        expectTrelvoMessage(received[0], "Una stella è rossa", "Vercel: build fallita");
      }
    }
    if (server) {
      auto calls = server->calls();
      ASSERT_EQ(calls.size(), c.toDesktop);
      if (c.toDesktop == 1) {
        EXPECT_NE(calls[0].find("'Una stella è rossa', 'Vercel: build fallita'"), std::string::npos)
            << calls[0];
      }
    }
    if (trelvo) {
      EXPECT_TRUE(trelvo->calls().empty());
    }
  }
}

// A home folder of exactly the length that puts Trelvo's socket path at `length` bytes.
class HomeWithSocketPathOf {
 public:
  explicit HomeWithSocketPathOf(size_t length) {
    std::string pattern = "/tmp/zt-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    // The length of the socket path under a one-character home "x", minus that character; adding
    // (length - fixed) 'h' characters then gives exactly `length`, for example 43 when fixed is 60
    // and length is 103.
    size_t fixed = (fs::path(pattern) / "x" / "Library/Application Support/Trelvo/agents.sock")
                       .string()
                       .size() -
                   1;
    home_ = root_ / std::string(length - fixed, 'h');
  }
  ~HomeWithSocketPathOf() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& path() const { return home_; }

 private:
  fs::path root_, home_;
};

TEST(AlertDelivery, TrelvoSocketPathMustFitASocketAddress) {
  // 103 and 104 bytes sit on either side of the limit that sendToTrelvo enforces.
  for (size_t length : {103u, 104u}) {
    SCOPED_TRACE(length);
    HomeWithSocketPathOf home(length);
    ASSERT_EQ(trelvoSocketPath(home.path()).string().size(), length);
    testing::UnixListener listener(trelvoSocketPath(home.path()));  // binds either length
    bool fits = length <= 103;
    EXPECT_EQ(sendToTrelvo("t", "m", home.path()), fits);
    // When nothing should arrive, a short wait is enough to show that nothing did.
    EXPECT_EQ(listener.waitFor(1, fits ? 5 : 0.3).size(), fits ? 1u : 0u);
  }
}

TEST(AlertDelivery, TrelvoGetsInvalidBytesAsReplacementCharacters) {
  testing::TempHome home;
  EXPECT_FALSE(sendToTrelvo("t", "m", home.path()));  // nobody listens
  testing::UnixListener listener(trelvoSocketPath(home.path()));
  // A lone 0xFF and a truncated 0xC3 each become one U+FFFD; the expected text lists "message"
  // before "title" because keys come out sorted.
  EXPECT_TRUE(sendToTrelvo("titolo \xff", "m\xc3", home.path()));
  auto received = listener.waitFor(1, 5);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_NE(received[0].find("\"arguments\":{\"message\":\"m\uFFFD\",\"title\":\"titolo \uFFFD\"}"),
            std::string::npos)
      << received[0];
}

TEST(AlertDelivery, ATrelvoThatNeverAcceptsOrReadsGetsNothingAndHoldsNobody) {
  using testing::SilentSocket;
  struct Case {
    const char* name;
    SilentSocket::Backlog backlog;
    size_t messageBytes;
  } cases[] = {
      {"backlog full", SilentSocket::Backlog::kFull, 10},
      {"never reads a large message", SilentSocket::Backlog::kRoomy, 4 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    SilentSocket trelvo(trelvoSocketPath(home.path()), c.backlog);
    EXPECT_FALSE(sendToTrelvo("t", std::string(c.messageBytes, 'm'), home.path()));
  }
}

// A stand-in for the tool that opens Mail: records its arguments.
std::string openTool(const testing::TempHome& home) {
  fs::path tool = home.path() / "open";
  // The script appends its arguments as one line to "opened", so each run of the tool leaves
  // exactly one line there.
  std::ofstream(tool) << "#!/bin/sh\necho \"$@\" >> '" << (home.path() / "opened").string()
                      << "'\n";
  // Adding owner_all makes the script executable, so the existence check and the run both succeed.
  fs::permissions(tool, fs::perms::owner_all, fs::perm_options::add);
  return tool.string();
}

TEST(MailBeforeATide, OpensMailHiddenAndClosesOnlyTheMailItOpened) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  testing::TempHome home;
  platform::Preferences store(home.path());
  const std::string tool = openTool(home);

  // Mail closed: the tool opens it, and we remember.
  EXPECT_TRUE(openMailHidden(tool, store));
  EXPECT_EQ(platform::readFile(home.path() / "opened"), "-g -j -b com.apple.mail\n");
  EXPECT_EQ(store.get("openedMail"), true);

  // After the tide our Mail is asked to quit, once.
  auto mail = BusStandIn::own(bus.address(), kMailApp);
  ASSERT_TRUE(mail);
  EXPECT_TRUE(mailRunning());
  EXPECT_TRUE(closeMailIfOpenedByUs(store));
  // The second call finds the key already removed, so it sends no second quit; the calls list
  // below shows exactly one.
  EXPECT_TRUE(closeMailIfOpenedByUs(store));
  EXPECT_EQ(store.get("openedMail"), std::nullopt);
  EXPECT_EQ(mail->calls(), std::vector<std::string>{"ActivateAction ('quit', @av [], @a{sv} {})"});

  // The user's own Mail is neither reopened nor closed.
  EXPECT_TRUE(openMailHidden(tool, store));
  // With Mail already running, openMailHidden neither runs the tool nor sets the key, so "opened"
  // still holds a single line and close has nothing to quit.
  EXPECT_TRUE(closeMailIfOpenedByUs(store));
  EXPECT_EQ(platform::readFile(home.path() / "opened"), "-g -j -b com.apple.mail\n");
  EXPECT_EQ(store.get("openedMail"), std::nullopt);
  EXPECT_EQ(mail->calls().size(), 1u);
}

TEST(MailBeforeATide, WithoutAnOpeningToolNothingIsOpenedOrRemembered) {
  testing::TempHome home;
  platform::Preferences store(home.path());
  // Off macOS, kOpenTool is empty, so the two tools cover the empty path and the missing file.
  for (const std::string& tool : {std::string(kOpenTool), (home.path() / "missing").string()}) {
    SCOPED_TRACE(tool);
    EXPECT_TRUE(openMailHidden(tool, store));
    EXPECT_EQ(store.get("openedMail"), std::nullopt);
  }
}

}  // namespace
}  // namespace zirta
