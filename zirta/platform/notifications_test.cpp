#include "zirta/platform/notifications.h"

#include <gtest/gtest.h>

#include "testing/private_bus.h"
#include "testing/temp_home.h"
#include "zirta/platform/bus_stand_in.h"

namespace zirta::platform {
namespace {

constexpr const char* kServer = "org.freedesktop.Notifications";

std::string notifyCall(uint32_t replaces, const std::string& title, const std::string& body) {
  return "Notify ('Orlea', uint32 " + std::to_string(replaces) + ", '', '" + title + "', '" + body +
         "', @as [], {'desktop-entry': <'local.orlea.zirta'>}, -1)";
}

TEST(DesktopNotifications, ReachTheServerAsOrleaWithItsDesktopEntry) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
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
  for (const char* id : {"r.1", "r.1", "r.2", "r.1"}) EXPECT_TRUE(showNotification({"t", "b", id}));
  // The server answers 41, 42, 43, 44: each repeat replaces the last one shown with its identifier.
  EXPECT_EQ(server->calls(),
            (std::vector<std::string>{notifyCall(0, "t", "b"), notifyCall(41, "t", "b"),
                                      notifyCall(0, "t", "b"), notifyCall(42, "t", "b")}));
}

TEST(DesktopNotifications, BodiesAreEscapedForAServerThatReadsMarkup) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  const std::string body = "Stripe: <b>API</b> & Webhooks — giù";
  for (bool markup : {false, true}) {
    SCOPED_TRACE(markup ? "body-markup" : "plain body");
    std::vector<std::string> capabilities = {"body"};
    if (markup) capabilities.push_back("body-markup");
    auto server = BusStandIn::own(bus.address(), kServer, 1, capabilities);
    ASSERT_TRUE(server);
    EXPECT_TRUE(showNotification({"Una stella è rossa", body, markup ? "m.1" : "p.1"}));
    EXPECT_EQ(server->calls(),
              std::vector<std::string>{notifyCall(
                  0, "Una stella è rossa",
                  markup ? "Stripe: &lt;b&gt;API&lt;/b&gt; &amp; Webhooks — giù" : body)});
  }
}

TEST(DesktopNotifications, AreRefusedWithoutABusOrAServer) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::TempHome runtime;
  const std::string noSocket = "unix:path=" + (runtime.path() / "bus").string();
  // An empty address with no bus socket in the runtime folder means no bus at all.
  std::string previousRuntime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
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

TEST(RunningApplications, RunWhileTheirNameIsOwnedAndAreAskedToQuitThroughTheirAction) {
  testing::PrivateBus bus;
  if (!bus.started()) GTEST_SKIP() << "dbus-daemon is not available";
  testing::ScopedBusAddress use(bus.address());
  EXPECT_FALSE(nameHasOwner("local.trelvo.dynamic"));
  EXPECT_FALSE(askToQuit("local.trelvo.dynamic"));
  auto trelvo = BusStandIn::own(bus.address(), "local.trelvo.dynamic");
  ASSERT_TRUE(trelvo);
  EXPECT_TRUE(nameHasOwner("local.trelvo.dynamic"));
  EXPECT_FALSE(nameHasOwner("com.apple.mail"));
  EXPECT_TRUE(askToQuit("local.trelvo.dynamic"));
  EXPECT_EQ(trelvo->calls(),
            std::vector<std::string>{"ActivateAction ('quit', @av [], @a{sv} {})"});
  // A name has one primary owner: a second stand-in cannot take it.
  EXPECT_FALSE(BusStandIn::own(bus.address(), "local.trelvo.dynamic"));
}

}  // namespace
}  // namespace zirta::platform
