#include "zirta/platform/local_model.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "testing/temp_home.h"

namespace zirta::platform {
namespace {

using nlohmann::json;

struct Request {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

struct Reply {
  int status = 200;
  std::string body;
  double delay = 0;  // seconds to wait before answering
};

// A one-thread HTTP/1.1 server on 127.0.0.1 that records every request and answers each with
// what the handler gives, one connection at a time.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<Reply(const Request&)> handler)
      : handler_(std::move(handler)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(stop_, O_CLOEXEC) != 0) {
      std::abort();
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    (void)!write(stop_[1], "x", 1);
    thread_.join();
    close(listener_);
    close(stop_[0]);
    close(stop_[1]);
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // Waits for `fd` to be readable; false when the server is stopping or `ms` passed.
  bool waitFor(int fd, int ms) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    return poll(fds, 2, ms) > 0 && (fds[1].revents & POLLIN) == 0 && (fds[0].revents & POLLIN);
  }

  void serve() {
    while (waitFor(listener_, -1)) {
      int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      Request request;
      if (readRequest(connection, request)) {
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(request);
        }
        Reply reply = handler_(request);
        bool stopping = reply.delay > 0 && waitFor(stop_[0], static_cast<int>(reply.delay * 1000));
        if (!stopping) {
          std::string text = "HTTP/1.1 " + std::to_string(reply.status) +
                             " X\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                             reply.body;
          (void)!send(connection, text.data(), text.size(), MSG_NOSIGNAL);
        }
      }
      close(connection);
    }
  }

  bool readRequest(int connection, Request& request) {
    std::string data;
    size_t headerEnd;
    char buffer[8192];
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
      if (!waitFor(connection, 3000)) return false;
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, static_cast<size_t>(n));
    }
    std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    request.method = first.substr(0, first.find(' '));
    request.target = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
    for (size_t pos = lineEnd; pos != std::string::npos && pos < head.size();) {
      size_t next = head.find("\r\n", pos + 2);
      std::string line =
          head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
      }
      pos = next;
    }
    size_t length = 0;
    if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
      length = std::stoul(it->second);
    }
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < length) {
      if (!waitFor(connection, 3000)) return false;
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      request.body.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  std::function<Reply(const Request&)> handler_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Request> requests_;
};

// A loopback port on which nothing listens, so connections are refused.
std::string refusingBase() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/v1";
}

const char* kTwoModels = R"({"object":"list","data":[{"id":"gemma-3"},{"id":"qwen"}]})";

std::string completion(const json& content) {
  return json{{"choices", json::array({{{"index", 0},
                                        {"message", {{"role", "assistant"}, {"content", content}}},
                                        {"finish_reason", "stop"}}})}}
      .dump();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(LocalModel, AcceptsOnlyLoopbackAddresses) {
  struct Case {
    const char* base;
    bool loopback;
  } cases[] = {
      {"http://127.0.0.1:11434/v1", true},
      {"http://127.8.9.10/v1", true},
      {"https://localhost:8080/v1", true},
      {"HTTP://LocalHost:1234", true},
      {"http://[::1]:8080/v1", true},
      {"http://128.0.0.1/v1", false},
      {"http://192.168.1.20:11434/v1", false},
      {"http://10.0.0.1/v1", false},
      {"http://0.0.0.0:11434/v1", false},
      {"http://[::ffff:10.0.0.1]/v1", false},
      {"http://[::2]/v1", false},
      {"http://localhost.example.com/v1", false},
      {"http://127.0.0.1.example.com/v1", false},
      {"http://example.com/v1", false},
      {"ftp://127.0.0.1/v1", false},
      {"file:///tmp/v1", false},
      {"127.0.0.1:11434/v1", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(isLoopbackAddress(c.base), c.loopback);
  }
}

TEST(LocalModel, ServerAddressAndModelComeFromThePreferences) {
  testing::TempHome home;
  Preferences store(home.path());
  LocalModelServer defaults = LocalModelServer::fromPreferences(store);
  EXPECT_EQ(defaults.base, "http://127.0.0.1:11434/v1");
  EXPECT_EQ(defaults.model, "");

  store.update({{"modelloLocale", "http://localhost:8080/v1"}, {"modelloLocaleNome", "qwen"}});
  LocalModelServer chosen = LocalModelServer::fromPreferences(store);
  EXPECT_EQ(chosen.base, "http://localhost:8080/v1");
  EXPECT_EQ(chosen.model, "qwen");

  store.update({{"modelloLocale", 8080}, {"modelloLocaleNome", ""}});
  EXPECT_EQ(LocalModelServer::fromPreferences(store).base, "http://127.0.0.1:11434/v1");
}

TEST(LocalModel, AvailableOnlyWhenTheServerListsAModel) {
  struct Case {
    const char* name;
    Reply reply;
    bool available;
  } cases[] = {
      {"two models", {200, kTwoModels}, true},
      {"no model", {200, R"({"object":"list","data":[]})"}, false},
      {"server error", {500, kTwoModels}, false},
      {"not json", {200, "<html>ok</html>"}, false},
      {"no list", {200, R"({"models":["gemma-3"]})"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](const Request&) { return c.reply; });
    EXPECT_EQ(modelAvailable(server.base()), c.available);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/v1/models");
  }
  LoopbackServer server([](const Request&) { return Reply{200, kTwoModels}; });
  EXPECT_EQ(listModels(server.base() + "/"), (std::vector<std::string>{"gemma-3", "qwen"}));
  EXPECT_EQ(server.requests().back().target, "/v1/models");
  EXPECT_FALSE(modelAvailable(refusingBase()));
}

TEST(LocalModel, ServerThatDoesNotAnswerInTwoSecondsIsUnavailable) {
  LoopbackServer server([](const Request&) { return Reply{200, kTwoModels, 5}; });
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(modelAvailable(server.base()));
  EXPECT_GE(secondsSince(start), 1.9);
  EXPECT_LT(secondsSince(start), 3.0);
}

TEST(LocalModel, ChatSendsBothMessagesAndTheSchemaAndGivesTheText) {
  LoopbackServer server([](const Request& r) {
    if (r.target == "/v1/models") return Reply{200, kTwoModels};
    return Reply{200, completion("  Ci vediamo alle 8.\n")};
  });
  json schema = {{"type", "object"},
                 {"properties", {{"chiedeRisposta", {{"type", "boolean"}}}}},
                 {"required", {"chiedeRisposta"}}};
  LocalModelServer named{server.base(), "qwen"};
  EXPECT_EQ(chatCompletion(named, "Sei l'assistente.", "Messaggio di Anna: ci sei?",
                           JsonSchemaFormat{"lettura", schema}, 5),
            "  Ci vediamo alle 8.\n");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/chat/completions");
  EXPECT_EQ(requests[0].headers["content-type"], "application/json");
  json body = json::parse(requests[0].body);
  EXPECT_EQ(body["model"], "qwen");
  EXPECT_EQ(body["messages"], json::parse(R"([{"role":"system","content":"Sei l'assistente."},
                            {"role":"user","content":"Messaggio di Anna: ci sei?"}])"));
  EXPECT_EQ(body["response_format"]["type"], "json_schema");
  EXPECT_EQ(body["response_format"]["json_schema"]["name"], "lettura");
  EXPECT_EQ(body["response_format"]["json_schema"]["schema"], schema);

  // Without a model name the first listed model answers; without a format none is asked.
  LocalModelServer unnamed{server.base(), ""};
  EXPECT_EQ(chatCompletion(unnamed, "s", "u", std::nullopt, 5), "  Ci vediamo alle 8.\n");
  requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].target, "/v1/models");
  body = json::parse(requests[2].body);
  EXPECT_EQ(body["model"], "gemma-3");
  EXPECT_FALSE(body.contains("response_format"));
}

TEST(LocalModel, ChatGivesNothingWhenNoCompletionComesBack) {
  struct Case {
    const char* name;
    Reply reply;
    std::optional<std::string> expected;
  } cases[] = {
      {"empty text is a reply", {200, completion("")}, ""},
      {"server error", {500, completion("no")}, std::nullopt},
      {"not json", {200, "Ciao"}, std::nullopt},
      {"no choices", {200, R"({"choices":[]})"}, std::nullopt},
      {"null content", {200, completion(nullptr)}, std::nullopt},
      {"too slow", {200, completion("tardi"), 3}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](const Request&) { return c.reply; });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(chatCompletion({server.base(), "qwen"}, "s", "u", std::nullopt, 1), c.expected);
    EXPECT_LT(secondsSince(start), 1.8);
  }
  EXPECT_EQ(chatCompletion({refusingBase(), "qwen"}, "s", "u", std::nullopt, 1), std::nullopt);

  // No model named and none listed: the chat is never asked.
  LoopbackServer empty([](const Request&) { return Reply{200, R"({"data":[]})"}; });
  EXPECT_EQ(chatCompletion({empty.base(), ""}, "s", "u", std::nullopt, 2), std::nullopt);
  EXPECT_EQ(empty.requests().size(), 1u);
}

TEST(LocalModel, NonLoopbackAddressIsNeverContacted) {
  LoopbackServer server([](const Request&) { return Reply{200, kTwoModels}; });
  std::string port = server.base().substr(std::string("http://127.0.0.1:").size());
  std::string foreign = "ftp://127.0.0.1:" + port;
  EXPECT_FALSE(modelAvailable(foreign));
  EXPECT_EQ(chatCompletion({foreign, "qwen"}, "s", "u", std::nullopt, 1), std::nullopt);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace zirta::platform
