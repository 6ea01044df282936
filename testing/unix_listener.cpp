#include "testing/unix_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

namespace zirta::testing {

UnixListener::UnixListener(std::filesystem::path path) : path_(std::move(path)) {
  std::filesystem::create_directories(path_.parent_path());
  std::filesystem::remove(path_);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path_.string();
  if (text.size() >= sizeof address.sun_path) {
    std::fprintf(stderr, "socket path too long: %s\n", text.c_str());
    std::abort();
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 || pipe2(stop_, O_CLOEXEC) != 0) {
    std::perror("UnixListener");
    std::abort();
  }
  thread_ = std::thread([this] { serve(); });
}

UnixListener::~UnixListener() {
  (void)!write(stop_[1], "x", 1);
  thread_.join();
  close(listener_);
  close(stop_[0]);
  close(stop_[1]);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

std::vector<std::string> UnixListener::received() {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::string> UnixListener::waitFor(size_t count, double seconds) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                    [&] { return received_.size() >= count; });
  return received_;
}

void UnixListener::serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::string bytes;
    char buffer[4096];
    for (;;) {
      pollfd in[2] = {{connection, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(in, 2, -1) < 0 || (in[1].revents & POLLIN)) {
        close(connection);
        return;
      }
      ssize_t n = read(connection, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    close(connection);
    {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(bytes));
    }
    changed_.notify_all();
  }
}

std::pair<std::string, std::string> trelvoAlert(const std::string& bytes) {
  nlohmann::json message = nlohmann::json::parse(bytes, nullptr, false);
  if (message.is_discarded()) return {"(not JSON)", bytes};
  const nlohmann::json arguments =
      message.value("/payload/arguments"_json_pointer, nlohmann::json::object());
  return {arguments.value("title", ""), arguments.value("message", "")};
}

}  // namespace zirta::testing
