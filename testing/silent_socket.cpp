/*
 * Binds a Unix-domain stream listener that never calls accept. For kFull it also fills the pending
 * queue with its own non-blocking connections and keeps them open until destruction, so the queue
 * stays occupied.
 */
#include "testing/silent_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zirta::testing {

namespace {

sockaddr_un addressOf(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The path needs room for its terminating NUL, so a path of sun_path's size or longer aborts
  // instead of being cut short.
  if (text.size() >= sizeof address.sun_path) {
    std::fprintf(stderr, "socket path too long: %s\n", text.c_str());
    std::abort();
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

}  // namespace

SilentSocket::SilentSocket(std::filesystem::path path, Backlog backlog) : path_(std::move(path)) {
  std::filesystem::create_directories(path_.parent_path());
  // A socket file left at the path would make bind fail, so it is removed first.
  std::filesystem::remove(path_);
  sockaddr_un address = addressOf(path_);
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // kFull asks for a backlog of 0, so the queue fills after the fewest fillers. kRoomy asks for
  // 64.
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, backlog == Backlog::kFull ? 0 : 64) != 0) {
    std::perror("SilentSocket");
    std::abort();
  }
  if (backlog == Backlog::kRoomy) return;
  // Connect until the kernel refuses another pending connection.
  for (int i = 0; i < 64; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) std::abort();
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      const int error = errno;
      close(fd);
      // EAGAIN from a non-blocking filler means the queue is full, which is the state wanted. Any
      // other error aborts.
      if (error == EAGAIN) return;
      std::perror("SilentSocket filler");
      std::abort();
    }
    fillers_.push_back(fd);
  }
  std::fprintf(stderr, "SilentSocket: the backlog never filled\n");
  std::abort();
}

SilentSocket::~SilentSocket() {
  for (int fd : fillers_) close(fd);
  close(listener_);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

}  // namespace zirta::testing
