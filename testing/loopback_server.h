// A small HTTP/1.1 server on 127.0.0.1 for tests of code that talks to local servers: it
// records every request and answers each with what the test's handler gives, optionally late,
// one connection at a time on a thread of its own. Stops promptly when destroyed, even in the
// middle of a late answer.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zirta::testing {

struct Request {
  std::string method;
  std::string target;                          // as "/v1/models"
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

struct Reply {
  int status = 200;
  std::string body;  // sent as application/json
  double delay = 0;  // seconds to wait before answering
};

class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<Reply(const Request&)> handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:{port}/v1", the base address of an OpenAI-style server.
  std::string base() const;
  // Every request received so far, in order.
  std::vector<Request> requests();

 private:
  bool waitFor(int fd, int ms);
  void serve();
  bool readRequest(int connection, Request& request);

  std::function<Reply(const Request&)> handler_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Request> requests_;
};

// The "/v1" base address of a loopback port on which nothing listens: connections are refused.
std::string refusingBase();

}  // namespace zirta::testing
