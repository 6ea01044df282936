/*
 * Runs a one-request-per-connection HTTP server on an ephemeral loopback port. The constructor
 * sets up the listener and a stop pipe, then starts serve() on its own thread. serve accepts each
 * connection and hands it to answer, either inline or on a thread per connection. answer parses
 * the request with readRequest, records it under mutex_, asks the handler for a reply and writes
 * it once before closing. Every wait also polls the read end of the stop pipe, so the single byte
 * the destructor writes wakes every waiting thread.
 */
#include "testing/loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace zirta::testing {

LoopbackServer::LoopbackServer(std::function<Reply(const Request&)> handler, Serving serving)
    : handler_(std::move(handler)), serving_(serving) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is left 0, so bind picks a free port, which getsockname then reads back into address.
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_, 256) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(stop_, O_CLOEXEC) != 0) {
    // Any failure in socket, bind, listen, getsockname or pipe2 aborts the process, leaving no
    // half-built server.
    std::abort();
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last because serve reads listener_, stop_ and port_, which must already be
  // set.
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  (void)!write(stop_[1], "x", 1);
  // The serve thread is joined first because it adds to and erases from connections_; only then
  // can the list be walked without a race.
  thread_.join();
  for (auto& [connection, finished] : connections_) connection.join();
  close(listener_);
  close(stop_[0]);
  close(stop_[1]);
}

std::string LoopbackServer::base() const { return root() + "/v1"; }

std::string LoopbackServer::root() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<Request> LoopbackServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Waits for `fd` to be readable; false when the server is stopping or `ms` passed.
bool LoopbackServer::waitFor(int fd, int ms) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
  // When both descriptors are ready, stop wins. With ms at -1, this waits until one of the two is
  // ready.
  return poll(fds, 2, ms) > 0 && (fds[1].revents & POLLIN) == 0 && (fds[0].revents & POLLIN);
}

void LoopbackServer::serve() {
  while (waitFor(listener_, -1)) {
    int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is skipped, and the loop goes back to waiting.
    if (connection < 0) continue;
    if (serving_ == Serving::kConcurrently) {
      // Threads whose flag is set have finished answer, so joining them here does not block, and
      // the list does not grow without bound.
      std::erase_if(connections_, [](auto& entry) {
        if (!*entry.second) return false;
        entry.first.join();
        return true;
      });
      auto finished = std::make_shared<std::atomic<bool>>(false);
      std::thread thread([this, connection, finished] {
        answer(connection);
        *finished = true;
      });
      connections_.emplace_back(std::move(thread), std::move(finished));
    } else {
      // In one-at-a-time mode this blocks the accept loop, so later connections wait in the listen
      // backlog of 256.
      answer(connection);
    }
  }
}

void LoopbackServer::answer(int connection) {
  Request request;
  if (readRequest(connection, request)) {
    {
      std::lock_guard lock(mutex_);
      // The request is recorded before the handler runs, so requests() shows it even when the
      // reply is delayed or never sent.
      requests_.push_back(request);
    }
    Reply reply = handler_(request);
    // A late answer waits on the stop pipe, so destroying the server cuts it short.
    bool send = reply.delay <= 0;
    if (!send) {
      pollfd stop{stop_[0], POLLIN, 0};
      // poll returns 0 only on timeout; a readable stop pipe returns 1, and the reply is dropped.
      // For example, a delay of 0.25 waits 250 ms.
      send = poll(&stop, 1, static_cast<int>(reply.delay * 1000)) == 0;
    }
    if (send) {
      // Content-Length always counts the whole body, including any withheld bytes. The reason
      // phrase is a fixed "X".
      std::string text = "HTTP/1.1 " + std::to_string(reply.status) +
                         " X\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
      for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
      text += "\r\n";
      // For a 10-byte body with withheld 3, the header says 10 but only 7 bytes are sent. A
      // withheld value larger than the body sends no body bytes.
      text += reply.body.substr(0, reply.body.size() - std::min(reply.withheld, reply.body.size()));
      (void)!::send(connection, text.data(), text.size(), MSG_NOSIGNAL);
    }
  }
  // The connection is closed in every case, so a client whose request failed to parse, or whose
  // reply was dropped, sees end of stream.
  close(connection);
}

bool LoopbackServer::readRequest(int connection, Request& request) {
  std::string data;
  size_t headerEnd;
  char buffer[8192];
  // Reads until the blank line ending the headers. Each read may wait 3 seconds; silence, end of
  // stream or stop ends the attempt with false.
  while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
    if (!waitFor(connection, 3000)) return false;
    ssize_t n = recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    data.append(buffer, static_cast<size_t>(n));
  }
  std::string head = data.substr(0, headerEnd);
  size_t lineEnd = head.find("\r\n");
  std::string first = head.substr(0, lineEnd);
  // For "GET /v1/models HTTP/1.1", space1 is 3 and space2 is 14, so the target is the 10
  // characters between them. A line with a single space makes space2 equal space1 and is rejected.
  size_t space1 = first.find(' '), space2 = first.rfind(' ');
  if (space1 == std::string::npos || space2 <= space1) return false;
  request.method = first.substr(0, space1);
  request.target = first.substr(space1 + 1, space2 - space1 - 1);
  // pos points at the "\r\n" before each header line; the last line runs to the end of head,
  // because next is npos.
  for (size_t pos = lineEnd; pos != std::string::npos && pos + 2 < head.size();) {
    size_t next = head.find("\r\n", pos + 2);
    std::string line =
        head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Only spaces after the colon are skipped; tabs and trailing whitespace stay in the value.
      size_t value = line.find_first_not_of(' ', colon + 1);
      std::string text = value == std::string::npos ? "" : line.substr(value);
      request.headerLines.emplace_back(line.substr(0, colon), text);
      request.headers[name] = text;
    }
    pos = next;
  }
  size_t length = 0;
  if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
    // A value that is not a number parses as 0, so no body is awaited.
    length = std::strtoul(it->second.c_str(), nullptr, 10);
  }
  // Bytes already received past the header belong to the body. Extra bytes beyond Content-Length
  // are kept.
  request.body = data.substr(headerEnd + 4);
  while (request.body.size() < length) {
    if (!waitFor(connection, 3000)) return false;
    ssize_t n = recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    request.body.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

std::string refusingBase() {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Binding to port 0 gets a free port; the socket is closed without listening, so connecting
  // there is refused.
  bind(s, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/v1";
}

}  // namespace zirta::testing
