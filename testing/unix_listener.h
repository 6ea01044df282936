// A Unix-domain stream socket that stands in for a local program listening on a path, for tests:
// it accepts connections one after another on a thread of its own and keeps the bytes each one
// sent until it closed. Stops promptly when destroyed.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zirta::testing {

class UnixListener {
 public:
  // Listens at `path`, creating its folders. Aborts when the socket cannot be made.
  explicit UnixListener(std::filesystem::path path);
  ~UnixListener();
  UnixListener(const UnixListener&) = delete;
  UnixListener& operator=(const UnixListener&) = delete;

  // The bytes of every connection closed so far, in order.
  std::vector<std::string> received();
  // Waits until at least `count` connections have closed or `seconds` passed; gives
  // received() then.
  std::vector<std::string> waitFor(size_t count, double seconds);

 private:
  void serve();

  std::filesystem::path path_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> received_;
};

// The title and message of one alert line sent to Trelvo; ("(not JSON)", the bytes) for a line
// that is not JSON.
std::pair<std::string, std::string> trelvoAlert(const std::string& bytes);

}  // namespace zirta::testing
