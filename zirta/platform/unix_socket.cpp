/*
 * Opens one non-blocking Unix stream socket per call, connects it to a path and writes the bytes,
 * all under a single steady-clock deadline. sendToUnixSocket builds the address and deadline, then
 * runs connectBefore and sendBefore in that order. Both wait through waitWritable, whose poll
 * timeout msUntil recomputes from that same deadline each time. The socket is closed after every
 * attempt.
 */
#include "zirta/platform/unix_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace zirta::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, at least 0.
int msUntil(Clock::time_point deadline) {
  // Rounding up means a deadline 0.3 ms away gives 1 ms rather than 0, so poll waits instead of
  // returning early.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  // A passed deadline gives 0, so poll returns at once rather than blocking forever on a negative
  // timeout.
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// Waits until `fd` is writable or `deadline` passes.
bool waitWritable(int fd, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    int ready = poll(&p, 1, msUntil(deadline));
    if (ready > 0) return (p.revents & POLLOUT) != 0;
    // A timeout or any error other than EINTR ends the wait; an interrupted poll retries with the
    // time left.
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Connects the non-blocking `fd` before `deadline`, trying again every `retryStep` while the
// listener's backlog is full (EAGAIN).
bool connectBefore(int fd, const sockaddr_un& address, Clock::time_point deadline,
                   std::chrono::milliseconds retryStep) {
  for (;;) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    if (errno == EINTR) continue;
    // The connection is pending: its outcome is read from SO_ERROR once the socket turns writable
    // in time.
    if (errno == EINPROGRESS) {
      int error = 0;
      socklen_t size = sizeof error;
      return waitWritable(fd, deadline) &&
             getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    // Only a full backlog is retried, and only while time remains.
    if (errno != EAGAIN || msUntil(deadline) == 0) return false;
    // The sleep is capped at the time left, so it never overshoots the deadline.
    std::this_thread::sleep_for(std::min<Clock::duration>(retryStep, deadline - Clock::now()));
  }
}

// Writes all of `bytes` to the non-blocking `fd` before `deadline`.
bool sendBefore(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!waitWritable(fd, deadline)) return false;
    } else {
      // A zero return or any other error ends the send.
      return false;
    }
  }
  return true;
}

}  // namespace

bool sendToUnixSocket(const std::filesystem::path& path, std::string_view bytes,
                      std::chrono::milliseconds limit, std::chrono::milliseconds retryStep) {
  const std::string text = path.string();
  sockaddr_un address{};
  static_assert(sizeof address.sun_path > kMaxSocketPath);
  // A 103-byte path fits with its terminating zero; 104 bytes are refused.
  if (text.size() > kMaxSocketPath) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

  const auto deadline = Clock::now() + limit;
  // Non-blocking, so connect and send report EINPROGRESS or EAGAIN instead of blocking past the
  // deadline.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const bool sent =
      connectBefore(fd, address, deadline, retryStep) && sendBefore(fd, bytes, deadline);
  close(fd);
  return sent;
}

}  // namespace zirta::platform
