// A Unix-domain stream socket at a path whose owner never answers, for tests of peers that hang:
// connections are never accepted, so what a client sends is never read and nothing ever comes
// back. With a full backlog, connecting itself cannot complete. Removed when destroyed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zirta::testing {

class SilentSocket {
 public:
  enum class Backlog { kRoomy, kFull };

  // Listens at `path`, creating its folders. kRoomy lets many clients connect (their bytes are
  // buffered and never read); kFull fills the backlog with connections of its own so that the
  // next client cannot connect at all. Aborts when the socket cannot be made.
  SilentSocket(std::filesystem::path path, Backlog backlog);
  ~SilentSocket();
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The D-Bus address of the socket, for DBUS_SESSION_BUS_ADDRESS.
  std::string busAddress() const { return "unix:path=" + path_.string(); }

 private:
  std::filesystem::path path_;
  int listener_ = -1;
  std::vector<int> fillers_;
};

}  // namespace zirta::testing
