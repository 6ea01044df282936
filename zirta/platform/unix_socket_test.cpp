#include "zirta/platform/unix_socket.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/silent_socket.h"
#include "testing/temp_home.h"
#include "testing/unix_listener.h"

namespace zirta::platform {
namespace {

using std::chrono::milliseconds;
using testing::SilentSocket;

// The bytes reach a listener whole; a path no socket address holds, a path where nothing
// listens, a listener that never accepts and one that never reads more than its buffer take
// nothing, within the time given.
TEST(UnixSocket, HandsTheBytesOnlyToAListenerThatTakesThem) {
  testing::TempHome home;
  const std::string line(10000, 'x');
  {
    testing::UnixListener listener(home.path() / "ascolta.sock");
    EXPECT_TRUE(
        sendToUnixSocket(home.path() / "ascolta.sock", line, milliseconds(2000), milliseconds(50)));
    EXPECT_EQ(listener.waitFor(1, 5), std::vector<std::string>{line});
  }
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::optional<SilentSocket::Backlog> silent;
    std::string bytes = "ciao\n";
  } cases[] = {
      {"a path too long for an address", home.path() / std::string(kMaxSocketPath, 'a'), {}},
      {"nothing listens", home.path() / "nessuno.sock", {}},
      {"a listener that never accepts", home.path() / "piena.sock", SilentSocket::Backlog::kFull},
      {"a listener that never reads", home.path() / "sorda.sock", SilentSocket::Backlog::kRoomy,
       std::string(32 << 20, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<SilentSocket> silent;
    if (c.silent) silent.emplace(c.path, *c.silent);
    EXPECT_FALSE(sendToUnixSocket(c.path, c.bytes, milliseconds(300), milliseconds(50)));
  }
}

}  // namespace
}  // namespace zirta::platform
