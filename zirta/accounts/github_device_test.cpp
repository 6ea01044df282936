/*
 * Tests GitHub's sign-in with a device code against a loopback server that stands in for GitHub's
 * web host. A clock that moves only when the code sleeps makes every pause and deadline exact, and
 * the clipboard and browser callbacks only record what they are given. githubStartConnect asks for
 * a device code, copies the user code, opens the verification page and leaves a pending device
 * that pendingDevice() reads. githubWaitConnect then polls the token endpoint, so each wait test
 * starts a sign-in first. The token answers are scripted as a queue whose last entry repeats, and
 * formPost's encoding and results are tested on their own.
 */
#include "zirta/accounts/github_device.h"

#include <gtest/gtest.h>

#include <deque>

#include "testing/loopback_server.h"
#include "testing/private_keyring.h"
#include "testing/temp_home.h"
#include "zirta/accounts/token_store.h"

namespace zirta {
namespace {

using nlohmann::json;
using testing::LoopbackServer;
using testing::Reply;
using testing::Request;

// Time that passes only when the sign-in pauses.
class SteppedClock : public DeviceClock {
 public:
  // Only sleep() moves the time, so a deadline is reached after exactly the pauses the code asked
  // for, never because the test ran slowly.
  double now() override { return now_; }
  void sleep(double seconds) override {
    // Records every pause in order, so a test can check the backoff as a list such as {5, 10, 15}.
    sleeps.push_back(seconds);
    now_ += seconds;
  }
  std::vector<double> sleeps;

 private:
  // A fixed start, so an expected expiry can be written as clock_.now() plus a lifetime and
  // compared exactly.
  double now_ = 1'800'000'000;
};

// GitHub's web host as a loopback server: the device-code answer, then the token answers in
// turn (the last one repeats).
class GithubDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.clientId = "Iv1.abc";
    context_.clock = &clock_;
    // The server's root is a loopback address, which is why apiHosts accepts it in place of
    // GitHub's web host.
    context_.hosts = apiHosts(json{{"github-web", server_.root()}});
    context_.store = platform::Preferences(home_.path());
    // Both callbacks report success and keep what they were given, so a test can check that the
    // user code was copied and which page was opened.
    context_.putOnClipboard = [this](const std::string& text) {
      clipboard_.push_back(text);
      return true;
    };
    context_.openURI = [this](const std::string& address) {
      opened_.push_back(address);
      return true;
    };
  }

  // Serves codeAnswer_ for the device-code path and the front of tokenAnswers_ for the token path.
  // It pops only while more than one answer is left, so the last one repeats: {pending, slow_down,
  // token} gives pending, slow_down, token, token, and so on. Any other path, or an empty queue,
  // gets a 404 with a JSON error.
  Reply answer(const Request& r) {
    std::lock_guard lock(mutex_);
    if (r.target == "/login/device/code") return {200, codeAnswer_.dump()};
    if (r.target == "/login/oauth/access_token" && !tokenAnswers_.empty()) {
      json next = tokenAnswers_.front();
      if (tokenAnswers_.size() > 1) tokenAnswers_.pop_front();
      return {200, next.dump()};
    }
    return {404, R"({"error":"not_found"})"};
  }

  size_t tokenRequests() {
    size_t n = 0;
    // The comparison adds 0 or 1 per request. The log covers the whole test, so callers take
    // differences to count the polls of one wait.
    for (const Request& r : server_.requests()) n += r.target == "/login/oauth/access_token";
    return n;
  }

  std::mutex mutex_;
  json codeAnswer_ = {{"device_code", "dc-1"},
                      {"user_code", "ABCD-1234"},
                      {"verification_uri", "https://github.com/login/device"},
                      {"interval", 5},
                      {"expires_in", 900}};
  // By default every poll hears that the user has not yet approved.
  std::deque<json> tokenAnswers_ = {{{"error", "authorization_pending"}}};
  // Declared after mutex_ and the answers that answer() reads, so it is built after them and
  // destroyed before them.
  LoopbackServer server_{[this](const Request& r) { return answer(r); }};
  testing::TempHome home_;
  SteppedClock clock_;
  DeviceContext context_;
  std::vector<std::string> clipboard_, opened_;
};

TEST_F(GithubDevice, ABuildWithoutAClientIdSendsNothing) {
  // The placeholder id and a bare "__" both count as missing, while an ordinary id is ready.
  EXPECT_FALSE(githubOAuthReady("__GITHUB_CLIENT_ID__"));
  EXPECT_FALSE(githubOAuthReady("__"));
  EXPECT_TRUE(githubOAuthReady("Iv1.abc"));
  context_.clientId = "__GITHUB_CLIENT_ID__";
  // With a missing id the start fails with kNoClientId before any request is sent or anything is
  // copied.
  EXPECT_EQ(githubStartConnect(context_),
            (json{{"errore", "Manca il Client ID dell'app OAuth di Orlea su GitHub"}}));
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(clipboard_.empty());
}

TEST_F(GithubDevice, StartKeepsTheCodeAndOpensOnlyAPageThatIsSafeToOpen) {
  // The fallback page: the github-web base (here the server) followed by "/login/device", expected
  // whenever the answer's verification_uri is refused.
  const std::string devicePage = server_.root() + "/login/device";
  struct Case {
    const char* name;
    json changes;  // merged into the device-code answer; null values remove keys
    std::string page;
    double interval;
    double lifetime;
  } cases[] = {
      {"GitHub's page", json::object(), "https://github.com/login/device", 5, 900},
      {"no interval or lifetime",
       {{"interval", nullptr}, {"expires_in", nullptr}},
       "https://github.com/login/device",
       5,
       900},
      {"a pause of zero",
       {{"interval", 0}, {"expires_in", 60}},
       "https://github.com/login/device",
       5,
       60},
      {"a negative pause", {{"interval", -3}, {"verification_uri", 7}}, devicePage, 5, 900},
      {"a pause of a nanosecond", {{"interval", 1e-9}}, "https://github.com/login/device", 5, 900},
      {"a longer pause", {{"interval", 9.5}}, "https://github.com/login/device", 9.5, 900},
      {"a script", {{"verification_uri", "javascript:alert(1)"}}, devicePage, 5, 900},
      {"a file", {{"verification_uri", "file:///etc/passwd"}}, devicePage, 5, 900},
      {"a NUL in an address literal",
       {{"verification_uri", std::string("https://[::\0]/x", 15)}},
       devicePage,
       5,
       900},
      {"plain http elsewhere",
       {{"verification_uri", "http://github.example.com/d"}},
       devicePage,
       5,
       900},
      {"plain http on loopback",
       {{"verification_uri", server_.root() + "/d"}},
       server_.root() + "/d",
       5,
       900},
      {"not an address", {{"verification_uri", "https://git hub.com"}}, devicePage, 5, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The full answer is rebuilt for every case, so one case's changes never carry into the next.
    codeAnswer_ = {{"device_code", "dc-1"},
                   {"user_code", "ABCD-1234"},
                   {"verification_uri", "https://github.com/login/device"},
                   {"interval", 5},
                   {"expires_in", 900}};
    // JSON merge patch: a null value deletes the key, which is how the "no interval or lifetime"
    // case drops both fields.
    codeAnswer_.merge_patch(c.changes);
    clipboard_.clear();
    opened_.clear();
    // The result carries the user code under "codice" and the page under "dove", and the page
    // opened must be the same one.
    EXPECT_EQ(githubStartConnect(context_), (json{{"codice", "ABCD-1234"}, {"dove", c.page}}));
    EXPECT_EQ(clipboard_, std::vector<std::string>{"ABCD-1234"});
    EXPECT_EQ(opened_, std::vector<std::string>{c.page});
    std::optional<PendingDevice> pending = pendingDevice();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->deviceCode, "dc-1");
    EXPECT_EQ(pending->interval, c.interval);
    // No sleep happens during a start, so the clock still reads the moment the expiry was computed
    // from.
    EXPECT_EQ(pending->expiry, clock_.now() + c.lifetime);
  }
  const Request sent = server_.requests().back();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.headers.at("content-type"), "application/x-www-form-urlencoded");
  // The body is form-encoded with '.' escaped as %2E, and the scope is "repo".
  EXPECT_EQ(sent.body, "client_id=Iv1%2Eabc&scope=repo");

  // A numeric user_code makes the answer unusable, giving kGithubSilent.
  codeAnswer_ = {{"device_code", "dc-2"}, {"user_code", 1234}};
  EXPECT_EQ(githubStartConnect(context_),
            (json{{"errore", "GitHub non risponde: riprova tra poco"}}));
  // A failed start leaves the earlier pending sign-in (dc-1) in place.
  EXPECT_EQ(pendingDevice()->deviceCode, "dc-1");
}

TEST_F(GithubDevice, WaitPollsSlowerWhenAskedAndStoresTheIssuedToken) {
  if (!testing::sharedKeyring().started()) GTEST_SKIP() << testing::sharedKeyring().problem();
  // A stored "progetto-github" preference that a successful sign-in is expected to remove, as the
  // check after the wait shows.
  ASSERT_TRUE(context_.store.set("progetto-github", {{"t", 1}}));
  tokenAnswers_ = {{{"error", "authorization_pending"}},
                   {{"error", "slow_down"}},
                   {{"error", "slow_down"}},
                   {{"access_token", "gho_issued"}, {"token_type", "bearer"}}};
  ASSERT_TRUE(githubStartConnect(context_).contains("codice"));
  EXPECT_EQ(githubWaitConnect(50, context_), (json{{"ok", true}}));
  // Four polls with three pauses between them: 5 s after the pending answer, then 10 and 15 s,
  // since each slow_down lengthens the pause by 5.
  EXPECT_EQ(clock_.sleeps, (std::vector<double>{5, 10, 15}));
  EXPECT_FALSE(pendingDevice());
  EXPECT_EQ(loadToken("github"), "gho_issued");
  EXPECT_FALSE(context_.store.get("progetto-github"));
  // The final poll sends the client id, the device code and the device-code grant type, with '-',
  // '_', '.' and ':' percent-encoded.
  EXPECT_EQ(server_.requests().back().body,
            "client_id=Iv1%2Eabc&device_code=dc%2D1&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant%"
            "2Dtype%3Adevice%5Fcode");
  // Cleans up the shared keyring so later tests start without a GitHub token.
  EXPECT_TRUE(deleteToken("github"));
}

TEST_F(GithubDevice, WaitEndsOnRefusalOnExpiryOrAtItsOwnDeadline) {
  // A wait with no sign-in pending returns kNoSignInPending and does not poll.
  EXPECT_EQ(githubWaitConnect(50, context_).dump(),
            json({{"errore", "Nessun collegamento in corso"}}).dump());
  struct Case {
    const char* name;
    json tokenAnswer;
    double expiresIn;
    double wait;
    json result;
    bool stillPending;
    size_t requests;
  } cases[] = {
      {"refused",
       {{"error", "access_denied"}},
       900,
       50,
       {{"errore", "Hai annullato il collegamento su GitHub"}},
       false,
       1},
      {"expired on GitHub",
       {{"error", "expired_token"}},
       900,
       50,
       {{"errore", "Il codice è scaduto: ricomincia"}},
       false,
       1},
      {"no wait", {{"error", "authorization_pending"}}, 900, 0, {{"attesa", true}}, true, 0},
      {"still waiting", {{"error", "authorization_pending"}}, 900, 12, {{"attesa", true}}, true, 3},
      {"an odd answer", {{"error", 5}}, 900, 12, {{"attesa", true}}, true, 3},
      {"expired here",
       {{"error", "authorization_pending"}},
       12,
       50,
       {{"errore", "Il codice è scaduto: ricomincia"}},
       true,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only expires_in is overwritten, so the rest of codeAnswer_ stays as the fixture built it.
    codeAnswer_["expires_in"] = c.expiresIn;
    tokenAnswers_ = {c.tokenAnswer};
    ASSERT_TRUE(githubStartConnect(context_).contains("codice"));
    // The server's log keeps growing across cases, hence the count taken before each wait.
    size_t before = tokenRequests();
    EXPECT_EQ(githubWaitConnect(c.wait, context_), c.result);
    EXPECT_EQ(pendingDevice().has_value(), c.stillPending);
    EXPECT_EQ(tokenRequests() - before, c.requests);
  }
}

// A sign-in started while a wait was polling is not cleared by that wait's end.
TEST_F(GithubDevice, AWaitLeavesASignInStartedMeanwhile) {
  ASSERT_TRUE(githubStartConnect(context_).contains("codice"));
  // A copy whose call bypasses the server. During the wait's first poll it starts a second sign-in
  // through context_, which replaces the pending device with dc-new.
  DeviceContext waiting = context_;
  waiting.call = [&](const HttpJSONRequest& request) -> HttpJSONAnswer {
    codeAnswer_["device_code"] = "dc-new";
    EXPECT_TRUE(githubStartConnect(context_).contains("codice"));
    // The poll already under way still carries the old device code.
    EXPECT_NE(request.body->find("device_code=dc%2D1"), std::string::npos);
    return {200, json{{"error", "access_denied"}}};
  };
  EXPECT_EQ(githubWaitConnect(50, waiting),
            (json{{"errore", "Hai annullato il collegamento su GitHub"}}));
  // The refusal belongs to dc-1, so the newer sign-in must survive it.
  ASSERT_TRUE(pendingDevice());
  EXPECT_EQ(pendingDevice()->deviceCode, "dc-new");
}

TEST(FormPost, EncodesAllButLettersMarksAndDigitsAndKeepsAnyStatusWithAnObject) {
  LoopbackServer server([](const Request& r) {
    if (r.target == "/array") return Reply{200, "[1]"};
    return Reply{404, R"({"error":"not_found"})"};
  });
  // Posts through httpJSON directly, with no fixture or clock involved.
  HttpCall call = [](const HttpJSONRequest& r) { return httpJSON(r); };
  EXPECT_EQ(formPost(call, server.root() + "/x",
                     {{"b", "a&b=c:d-e f_g.h~"}, {"a", "città٣\u0301"}, {"e", ""}}),
            (json{{"error", "not_found"}}));
  // Fields keep their given order. ASCII punctuation, including '-', '_', '.', '~' and the space
  // (as %20), is escaped, while accented letters, an Arabic-Indic digit and a combining mark pass
  // through raw. An empty value still gives "e=".
  EXPECT_EQ(server.requests().back().body, "b=a%26b%3Dc%3Ad%2De%20f%5Fg%2Eh%7E&a=città٣\u0301&e=");
  // A 404 with an object body still returns that object, but a 200 whose body is an array gives
  // nothing.
  EXPECT_FALSE(formPost(call, server.root() + "/array", {}));
  EXPECT_FALSE(formPost(call, testing::refusingBase(), {}));
}

}  // namespace
}  // namespace zirta
