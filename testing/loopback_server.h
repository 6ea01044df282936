// A small HTTP/1.1 server on 127.0.0.1 for tests of code that talks to HTTP servers: it records
// every request and answers each with what the test's handler gives, optionally late. By default
// it serves one connection at a time on a thread of its own; the concurrent mode serves each
// connection on a thread of its own, so many slow answers overlap (the handler must then be
// thread-safe). Stops promptly when destroyed, even in the middle of late answers.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zirta::testing {

struct Request {
  std::string method;
  std::string target;                          // as "/v1/models"
  std::map<std::string, std::string> headers;  // names lower-cased; the last of a name wins
  std::vector<std::pair<std::string, std::string>> headerLines;  // every header, as sent
  std::string body;
};

struct Reply {
  int status = 200;
  std::string body;                                          // sent as application/json
  double delay = 0;                                          // seconds to wait before answering
  std::vector<std::pair<std::string, std::string>> headers;  // sent after the usual ones
  size_t withheld = 0;  // bytes at the end of the body counted in Content-Length but never sent
};

enum class Serving { kOneAtATime, kConcurrently };

class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<Reply(const Request&)> handler,
                          Serving serving = Serving::kOneAtATime);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:{port}/v1", the base address of an OpenAI-style server.
  std::string base() const;
  // "http://127.0.0.1:{port}", the root of the server.
  std::string root() const;
  // Every request received so far, in order.
  std::vector<Request> requests();

 private:
  bool waitFor(int fd, int ms);
  void serve();
  void answer(int connection);
  bool readRequest(int connection, Request& request);

  std::function<Reply(const Request&)> handler_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  Serving serving_;
  std::thread thread_;
  // Concurrent mode: the connection threads, each with its "finished" flag; finished ones are
  // joined as new connections come, the rest on destruction.
  std::list<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> connections_;
  std::mutex mutex_;
  std::vector<Request> requests_;
};

// The "/v1" base address of a loopback port on which nothing listens: connections are refused.
std::string refusingBase();

}  // namespace zirta::testing
