/*
 * Tests decodeJSONBody on its own, then httpJSON and httpJSONAll against LoopbackServer instances
 * on this machine. The cases cover header defaults and overrides, refused addresses and headers,
 * timeouts, cut bodies, redirects, proxies, certificates and batches. SelfSignedServer starts
 * openssl s_server on a port the kernel picks, and reads that port from the server's own output.
 * Each test checks both the returned answer and what the servers actually received.
 */
#include "zirta/stars/http_json.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>

#include "testing/loopback_server.h"
#include "testing/temp_home.h"

extern char** environ;

namespace zirta {
namespace {

using nlohmann::json;
using testing::LoopbackServer;
using testing::Reply;
using testing::Request;
using testing::Serving;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// nested(2) is "[[]]": depth `depth` in 2 × depth bytes.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(DecodeJSONBody, TakesOnlyObjectsAndArraysOfBoundedDepthAndSize) {
  // The quotes and brackets add 4 bytes, so this is 4 bytes over kMaxJSONBody.
  std::string big = "[\"" + std::string(kMaxJSONBody, 'a') + "\"]";
  struct Case {
    std::string name;
    std::string body;
    bool decoded;
  } cases[] = {
      {"object", R"({"status":{"indicator":"none"}})", true},
      {"array", "[1,2]", true},
      {"empty", "", false},
      {"scalar", "42", false},
      {"text", "\"up\"", false},
      {"html", "<html><body>503</body></html>", false},
      {"truncated", R"({"status":{"indicator":)", false},
      {"not UTF-8", "{\"a\":\"\xff\"}", false},
      {"512 deep", nested(512), true},
      {"513 deep", nested(513), false},
      {"200000 deep", nested(200000), false},
      {"brackets inside strings do not nest", "[\"" + std::string(1000, '[') + "\\\"[\"]", true},
      {"over 16 MB", big, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<json> value = decodeJSONBody(c.body);
    EXPECT_EQ(value.has_value(), c.decoded);
    if (value) {
      // Comparing to json::parse also proves the decoded value survives a deep comparison.
      EXPECT_EQ(*value, json::parse(c.body));  // a decoded value can be compared
    }
  }
}

TEST(HttpJSON, GivesStatusAndBodyOfAnyAnswerAndSendsTheDefaultHeaders) {
  LoopbackServer server([](const Request& r) {
    if (r.target == "/missing") return Reply{404, R"({"message":"Not Found"})"};
    if (r.target == "/html") return Reply{200, "<html></html>"};
    return Reply{201, R"([{"ok":true}])"};
  });
  // An error status still carries its JSON body.
  EXPECT_EQ(httpJSON(server.root() + "/missing"),
            (HttpJSONAnswer{404, json{{"message", "Not Found"}}}));
  // A non-JSON body gives its status with no body, not a failure.
  EXPECT_EQ(httpJSON(server.root() + "/html"), (HttpJSONAnswer{200, std::nullopt}));
  EXPECT_EQ(httpJSON(server.root() + "/post", "POST", {{"Authorization", "Bearer abc"}},
                     std::string(R"({"a":1})")),
            (HttpJSONAnswer{201, json::parse(R"([{"ok":true}])")}));

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "GET");
  // headers is keyed by lower-cased name, so this checks the value whatever spelling was sent.
  EXPECT_EQ(requests[0].headers["user-agent"], "Orlea");
  EXPECT_EQ(requests[0].headers["accept"], "application/json");
  EXPECT_EQ(requests[2].method, "POST");
  EXPECT_EQ(requests[2].body, R"({"a":1})");
  EXPECT_EQ(requests[2].headers["authorization"], "Bearer abc");
}

TEST(HttpJSON, AnExtraHeaderReplacesTheDefaultOfTheSameNameInAnyCase) {
  LoopbackServer server([](const Request&) { return Reply{200, "{}"}; });
  httpJSON(server.root(), "GET", {{"accept", "application/vnd.github+json"}});
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  int accepts = 0;
  // headerLines keeps each line as sent, so a duplicate "Accept" would be counted twice here.
  for (const auto& [name, value] : requests[0].headerLines) {
    if (name == "accept" || name == "Accept") {
      ++accepts;
      EXPECT_EQ(value, "application/vnd.github+json");
    }
  }
  EXPECT_EQ(accepts, 1);
  EXPECT_EQ(requests[0].headers["user-agent"], "Orlea");
}

TEST(HttpJSON, RefusesWhatCannotOrMustNotBeSentWithoutSendingAnything) {
  LoopbackServer server([](const Request&) { return Reply{200, "{}"}; });
  struct Case {
    const char* name;
    std::string url;
    std::map<std::string, std::string> headers;
  } cases[] = {
      {"space in the address", "http://x y", {}},
      {"space after the host", server.root() + " /a", {}},
      {"local file", "file:///etc/passwd", {}},
      {"other scheme", "ftp://127.0.0.1/", {}},
      {"no scheme", "127.0.0.1:" + std::to_string(server.port()), {}},
      {"CR LF in a value", server.root(), {{"Authorization", "Bearer abc\r\nX-Injected: yes"}}},
      {"LF in a value", server.root(), {{"Authorization", "Bearer abc\nX-Injected: yes"}}},
      {"NUL in a value", server.root(), {{"Authorization", std::string("Bearer a\0b", 10)}}},
      {"CR in a name", server.root(), {{"X-A\rB", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case must give exactly HttpJSONAnswer{}, that is status 0, no body and elsewhere
    // false.
    EXPECT_EQ(httpJSON(c.url, "GET", c.headers), HttpJSONAnswer{});
  }
  // Proves refusal happens before connecting: even the cases aimed at this server's root reached
  // nothing.
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpJSON, ASilentServerGivesNothingWithinTheTimeoutAndGrace) {
  LoopbackServer server([](const Request&) { return Reply{200, "{}", 30}; });
  auto start = std::chrono::steady_clock::now();
  // The server stays silent well past the one-second timeout, and the call must give up within
  // that timeout plus two seconds.
  EXPECT_EQ(httpJSON(server.root(), "GET", {}, std::nullopt, 1), HttpJSONAnswer{});
  EXPECT_LT(secondsSince(start), 1 + 2);
}

TEST(HttpJSON, ABodyCutShortIsAFailureWhateverTheStatus) {
  LoopbackServer server([](const Request&) {
    Reply reply{200, R"({"status":{"indicator":"none"}})"};
    reply.withheld = 5;
    return reply;
  });
  // A cut body is treated as no answer at all, so the 200 status is lost too.
  EXPECT_EQ(httpJSON(server.root()), HttpJSONAnswer{});
}

TEST(HttpJSON, FollowsAtMostFiveRedirectsOverHttpOnly) {
  // "/hop/N" redirects N more times, then answers.
  LoopbackServer server([](const Request& r) {
    if (r.target == "/file") return Reply{302, "", 0, {{"Location", "file:///etc/passwd"}}};
    // substr(5) skips "/hop/", so "/hop/5" answers after five redirects and "/hop/6" needs a
    // sixth, which is refused.
    int left = std::atoi(r.target.substr(5).c_str());
    if (left == 0) return Reply{200, R"({"arrivato":true})"};
    return Reply{302, "", 0, {{"Location", "/hop/" + std::to_string(left - 1)}}};
  });
  EXPECT_EQ(httpJSON(server.root() + "/hop/5"), (HttpJSONAnswer{200, json{{"arrivato", true}}}));
  EXPECT_EQ(httpJSON(server.root() + "/hop/6"), HttpJSONAnswer{});
  // A redirect to a file: address is refused like a direct one.
  EXPECT_EQ(httpJSON(server.root() + "/file"), HttpJSONAnswer{});
}

TEST(HttpJSON, CredentialsDoNotFollowARedirectToAnotherPortAndTheAnswerSaysSo) {
  LoopbackServer other([](const Request&) { return Reply{200, "{}"}; });
  LoopbackServer first([&](const Request&) {
    return Reply{302, "", 0, {{"Location", other.root() + "/altrove"}}};
  });
  const HttpJSONAnswer answer =
      httpJSON(first.root(), "GET", {{"Authorization", "Bearer segreto"}});
  EXPECT_EQ(answer.status, 200);
  // The answer says it came from elsewhere; redirects within one server do not (above).
  EXPECT_TRUE(answer.elsewhere);
  ASSERT_EQ(other.requests().size(), 1u);
  // The Authorization header went to the first port only and was dropped when the redirect changed
  // the port.
  EXPECT_FALSE(other.requests()[0].headers.contains("authorization"));
  EXPECT_EQ(first.requests()[0].headers["authorization"], "Bearer segreto");
}

// An environment proxy carries requests for other hosts but never those for this machine.
TEST(HttpJSON, HonoursEnvironmentProxiesExceptForLoopback) {
  LoopbackServer proxy([](const Request&) { return Reply{200, R"({"via":"proxy"})"}; });
  LoopbackServer direct([](const Request&) { return Reply{200, R"({"via":"direct"})"}; });
  setenv("http_proxy", proxy.root().c_str(), 1);
  HttpJSONAnswer local = httpJSON(direct.root() + "/a");
  // A .invalid name never resolves, so an answer can only come through the proxy.
  HttpJSONAnswer outside = httpJSON("http://status.example.invalid/api/v2/summary.json");
  unsetenv("http_proxy");
  EXPECT_EQ(local.body, (json{{"via", "direct"}}));
  EXPECT_EQ(outside.body, (json{{"via", "proxy"}}));
  ASSERT_EQ(proxy.requests().size(), 1u);
  // The proxy receives the absolute address as its target.
  EXPECT_EQ(proxy.requests()[0].target, "http://status.example.invalid/api/v2/summary.json");
}

// `openssl s_server` with a certificate nobody signed, on loopback.
class SelfSignedServer {
 public:
  SelfSignedServer() {
    std::string key = (home_.path() / "key.pem").string();
    std::string cert = (home_.path() / "cert.pem").string();
    std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 "
        "-keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    // If openssl is missing or fails, port_ stays 0 and the test that uses this server is skipped.
    if (std::system(make.c_str()) != 0) return;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Both standard output and standard error go into the pipe, since the ACCEPT line and the
    // handshake errors are read from it.
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<std::string> args = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert",
                                     cert,      "-key",     key,       "-www"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Port 0 lets the kernel choose a free port, which is why it must be read back from the
    // output.
    if (posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_ = out[0];
    // "ACCEPT 127.0.0.1:PORT" once it listens.
    while (pid_ > 0 && port_ == 0 && readMore()) {
      size_t at = text_.find("ACCEPT 127.0.0.1:");
      if (at != std::string::npos && text_.find('\n', at) != std::string::npos) {
        port_ = std::atoi(text_.c_str() + at + 17);
      }
    }
  }
  ~SelfSignedServer() {
    if (pid_ > 0) {
      // The child is always reaped after the SIGTERM, so no zombie outlives the test.
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }

  int port() const { return port_; }
  // What the server printed, waiting until it holds `word` or a few seconds passed.
  std::string printed(const std::string& word) {
    auto start = std::chrono::steady_clock::now();
    // Stops once `word` appears, after 5 seconds, or when output ends.
    while (text_.find(word) == std::string::npos && secondsSince(start) < 5 && readMore()) {
    }
    return text_;
  }

 private:
  bool readMore() {
    pollfd fd{output_, POLLIN, 0};
    // A quiet pipe for 5 seconds, or EOF, ends the reading, so callers never wait without end.
    if (poll(&fd, 1, 5000) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) return false;
    text_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  testing::TempHome home_;
  pid_t pid_ = -1;
  int output_ = -1;
  int port_ = 0;
  std::string text_;
};

TEST(HttpJSON, RefusesAServerWhoseCertificateNobodySigned) {
  SelfSignedServer server;
  if (server.port() == 0) GTEST_SKIP() << "openssl s_server did not start";
  // The certificate is signed by no known authority, so the answer is empty.
  EXPECT_EQ(httpJSON("https://127.0.0.1:" + std::to_string(server.port()) + "/"), HttpJSONAnswer{});
  // The handshake happened and we refused it.
  EXPECT_NE(server.printed("unknown ca").find("unknown ca"), std::string::npos);
}

// Each handler waits for all five to arrive, so serial sending would make every answer a 500 after
// 10 seconds, and the 200s prove all were in flight at once.
TEST(HttpJSONAll, AnswersEveryRequestInOrderWithAllInFlightAtOnce) {
  // Each answer waits until all five requests have arrived: one at a time, none would arrive.
  constexpr size_t kCount = 5;
  std::mutex mutex;
  std::condition_variable arrived;
  size_t count = 0;
  LoopbackServer server(
      [&](const Request& r) {
        std::unique_lock lock(mutex);
        ++count;
        arrived.notify_all();
        bool together =
            arrived.wait_for(lock, std::chrono::seconds(10), [&] { return count == kCount; });
        if (r.target == "/404") return Reply{404, R"({"n":404})"};
        return Reply{together ? 200 : 500, R"({"n":")" + r.target.substr(1) + R"("})"};
      },
      Serving::kConcurrently);
  std::vector<HttpJSONRequest> requests;
  for (const char* path : {"/a", "/b", "/404", "/c", "/d"}) {
    requests.push_back({server.root() + path, "GET", {}, std::nullopt, 15});
  }
  // The file: request is refused before sending, so the server still sees exactly five; it shifts
  // the others to indices 3 to 5.
  requests.insert(requests.begin() + 2, HttpJSONRequest{"file:///etc/passwd"});
  std::vector<HttpJSONAnswer> answers = httpJSONAll(requests);
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_EQ(answers[0], (HttpJSONAnswer{200, json{{"n", "a"}}}));
  EXPECT_EQ(answers[1], (HttpJSONAnswer{200, json{{"n", "b"}}}));
  EXPECT_EQ(answers[2], HttpJSONAnswer{});
  EXPECT_EQ(answers[3], (HttpJSONAnswer{404, json{{"n", 404}}}));
  EXPECT_EQ(answers[4], (HttpJSONAnswer{200, json{{"n", "c"}}}));
  EXPECT_EQ(answers[5], (HttpJSONAnswer{200, json{{"n", "d"}}}));
  // An empty batch gives an empty result.
  EXPECT_TRUE(httpJSONAll({}).empty());
}

}  // namespace
}  // namespace zirta
