/*
 * Exercises the notification and running-application calls against a private dbus-daemon, where
 * BusStandIn owns a bus name and records each call it receives as text. Each test starts its own
 * bus and skips when dbus-daemon is unavailable. Before any call, it points the process at that
 * bus through ScopedBusAddress. The expected Notify texts spell out every argument in order:
 * application name, replaced identifier, icon, title, body, actions, hints and timeout.
 */
#include "zirta/platform/notifications.h"

#include <gtest/gtest.h>

#include "testing/private_bus.h"
#include "testing/temp_home.h"
#include "zirta/platform/bus_stand_in.h"
#include "zirta/platform/home.h"

namespace zirta::platform {
namespace {

// The well-known name of a notification server; a BusStandIn that owns it receives the Notify
// calls.
constexpr const char* kServer = "org.freedesktop.Notifications";

// Outside a bundle the icon is the theme's, by name.
std::string notifyCall(uint32_t replaces, const std::string& title, const std::string& body) {
  // Builds the recorded text of a Notify call with the defaults: normal urgency, no actions, the
  // theme icon as both app_icon and image-path, and -1, the freedesktop value that leaves expiry
  // to the server.
  return "Notify ('Orlea', uint32 " + std::to_string(replaces) + ", 'local.orlea.zirta', '" +
         title + "', '" + body +
         "', @as [], {'desktop-entry': <'local.orlea.zirta'>, 'urgency': <byte 0x01>, "
         "'image-path': <'local.orlea.zirta'>}, -1)";
}

// Only title, body and identifier are set, so the call carries the default hints and replaces
// nothing (0).
TEST(DesktopNotifications, ReachTheServerAsOrleaWithItsDesktopEntry) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  // The third argument of own is the first identifier this server answers; later calls get the
  // next ones.
  auto server = BusStandIn::own(bus.address(), kServer, 41);
  ASSERT_TRUE(server);
  EXPECT_TRUE(showNotification(
      {"2 conversazioni da leggere e rispondere", "Anna (5 h), Bruno (da ieri)", "t.1"}));
  EXPECT_EQ(server->calls(),
            std::vector<std::string>{notifyCall(0, "2 conversazioni da leggere e rispondere",
                                                "Anna (5 h), Bruno (da ieri)")});
}

TEST(DesktopNotifications, ANotificationWithAnEarlierIdentifierReplacesIt) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  auto server = BusStandIn::own(bus.address(), kServer, 41);
  ASSERT_TRUE(server);
  // Traced: r.1 gets 41, the second r.1 replaces 41 and gets 42, r.2 replaces nothing and gets 43,
  // and the last r.1 replaces 42 rather than 41.
  for (const char* id : {"r.1", "r.1", "r.2", "r.1"}) EXPECT_TRUE(showNotification({"t", "b", id}));
  // The server answers 41, 42, 43, 44: each repeat replaces the last one shown with its identifier.
  EXPECT_EQ(server->calls(),
            (std::vector<std::string>{notifyCall(0, "t", "b"), notifyCall(41, "t", "b"),
                                      notifyCall(0, "t", "b"), notifyCall(42, "t", "b")}));
}

// Two passes against servers that differ only in listing body-markup. The plain server gets the
// body untouched, while the markup one gets <, > and & as entities. The title and the non-ASCII
// text are unchanged in both.
TEST(DesktopNotifications, BodiesAreEscapedForAServerThatReadsMarkup) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  const std::string body = "Stripe: <b>API</b> & Webhooks — giù";
  for (bool markup : {false, true}) {
    SCOPED_TRACE(markup ? "body-markup" : "plain body");
    std::vector<std::string> capabilities = {"body"};
    if (markup) capabilities.push_back("body-markup");
    // A fresh server per pass, each answering 1; the distinct identifiers m.1 and p.1 keep the
    // second pass from sending a replaced identifier.
    auto server = BusStandIn::own(bus.address(), kServer, 1, capabilities);
    ASSERT_TRUE(server);
    EXPECT_TRUE(showNotification({"Una stella è rossa", body, markup ? "m.1" : "p.1"}));
    EXPECT_EQ(server->calls(),
              std::vector<std::string>{notifyCall(
                  0, "Una stella è rossa",
                  markup ? "Stripe: &lt;b&gt;API&lt;/b&gt; &amp; Webhooks — giù" : body)});
  }
}

// Three ways to fail. The first is a real bus where no server owns the name. The second is an
// address whose socket does not exist. The third is an empty address, which falls back to a
// runtime folder without a bus socket. Each must make both showNotification and nameHasOwner
// return false.
TEST(DesktopNotifications, AreRefusedWithoutABusOrAServer) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::TempHome runtime;
  const std::string noSocket = "unix:path=" + (runtime.path() / "bus").string();
  // An empty address with no bus socket in the runtime folder means no bus at all.
  std::string previousRuntime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
  // Points XDG_RUNTIME_DIR at an empty folder, so the empty-address case cannot find the user's
  // own session socket. The old value is restored at the end, and the variable is unset when it
  // was empty or unset before.
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  for (const std::string& address : {bus.address(), noSocket, std::string()}) {
    SCOPED_TRACE(address);
    testing::ScopedBusAddress use(address);
    EXPECT_FALSE(showNotification({"t", "b", "n.1"}));
    EXPECT_FALSE(nameHasOwner(kServer));
  }
  if (previousRuntime.empty()) {
    unsetenv("XDG_RUNTIME_DIR");
  } else {
    setenv("XDG_RUNTIME_DIR", previousRuntime.c_str(), 1);
  }
}

// Three notifications built from one base. wave is critical, with a category and a target. star is
// low urgency, with no category and an open label. plainStar is star sent to a server without
// "actions". A target becomes a default action with an empty label. An open label labels the
// default action and adds an apri action with the same label. An empty category leaves its hint
// out. A given icon path replaces the theme name in both places.
TEST(DesktopNotifications, CarryUrgencyCategoryAndActionsWhereTheServerShowsActions) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  const DesktopNotification wave{.title = "Onda: Anna",
                                 .body = "Urgente, chiamami",
                                 .identifier = "w.1",
                                 .urgency = Urgency::kCritical,
                                 .category = "im.received",
                                 .target = "Messaggi|+39333",
                                 .icon = "/opt/Orlea Zirta.app/Contents/Resources/AppIcon.png"};
  DesktopNotification star = wave;
  star.identifier = "s.1";
  star.urgency = Urgency::kLow;
  star.category = "";
  star.openLabel = "Apri";
  DesktopNotification plainStar = star;
  plainStar.identifier = "s.2";
  const std::string hints =
      "{'desktop-entry': <'local.orlea.zirta'>, 'urgency': <byte 0x02>, 'category': "
      "<'im.received'>, 'image-path': <'/opt/Orlea Zirta.app/Contents/Resources/AppIcon.png'>}";
  const std::string starHints =
      "{'desktop-entry': <'local.orlea.zirta'>, 'urgency': <byte 0x00>, 'image-path': "
      "<'/opt/Orlea Zirta.app/Contents/Resources/AppIcon.png'>}";
  const struct {
    std::vector<std::string> capabilities;
    // The cases hold references, so they borrow the notifications and hint strings above and must
    // not outlive them.
    const DesktopNotification& notification;
    std::string actions;
    const std::string& hints;
  } cases[] = {
      {{"body", "actions"}, wave, "['default', '']", hints},
      {{"body", "actions"}, star, "['default', 'Apri', 'apri', 'Apri']", starHints},
      {{"body"}, plainStar, "@as []", starHints},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    // Each case gets a new server answering 7, so the target must be recorded under 7 in every
    // pass, with and without actions.
    auto server = BusStandIn::own(bus.address(), kServer, 7, c.capabilities);
    ASSERT_TRUE(server);
    EXPECT_TRUE(showNotification(c.notification));
    // The window finds the place again from the server's identifier when it is clicked.
    EXPECT_EQ(notificationTarget(7, home()), "Messaggi|+39333");
    EXPECT_EQ(server->calls(),
              std::vector<std::string>{"Notify ('Orlea', uint32 0, "
                                       "'/opt/Orlea Zirta.app/Contents/Resources/AppIcon.png', '" +
                                       c.notification.title + "', 'Urgente, chiamami', " +
                                       c.actions + ", " + c.hints + ", -1)"});
  }
}

// The bus would start whichever server a service file names for a call to a name nobody owns.
TEST(DesktopNotifications, AServerThatDoesNotRunIsNeverStartedByTheCall) {
  // The service file would make the bus run a command that creates a marker file. The test passes
  // only when the call fails and the marker never appears, so the call never asked the bus to
  // start the server.
  testing::TempHome services;
  const std::filesystem::path started = services.path() / "avviato";
  services.write("org.freedesktop.Notifications.service",
                 "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/sh -c 'touch " +
                     started.string() + "'\n");
  testing::PrivateBus bus(services.path());
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  EXPECT_FALSE(showNotification({"t", "b", "a.1"}));
  EXPECT_FALSE(std::filesystem::exists(started));
}

// Ownership alone decides nameHasOwner: both calls fail before the name is owned. Once a
// BusStandIn owns it, askToQuit sends exactly one ActivateAction for quit, with no parameter and
// empty platform data.
TEST(RunningApplications, RunWhileTheirNameIsOwnedAndAreAskedToQuitThroughTheirAction) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  EXPECT_FALSE(nameHasOwner("local.trelvo.dynamic"));
  EXPECT_FALSE(askToQuit("local.trelvo.dynamic"));
  auto trelvo = BusStandIn::own(bus.address(), "local.trelvo.dynamic");
  ASSERT_TRUE(trelvo);
  EXPECT_TRUE(nameHasOwner("local.trelvo.dynamic"));
  // A different name on the same bus stays unowned.
  EXPECT_FALSE(nameHasOwner("com.apple.mail"));
  EXPECT_TRUE(askToQuit("local.trelvo.dynamic"));
  EXPECT_EQ(trelvo->calls(),
            std::vector<std::string>{"ActivateAction ('quit', @av [], @a{sv} {})"});
  // A name has one primary owner: a second stand-in cannot take it.
  EXPECT_FALSE(BusStandIn::own(bus.address(), "local.trelvo.dynamic"));
}

}  // namespace
}  // namespace zirta::platform
