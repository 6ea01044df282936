#include "zirta/platform/local_model.h"

#include <gtest/gtest.h>

#include <chrono>

#include "testing/loopback_server.h"
#include "testing/temp_home.h"
#include "zirta/platform/preferences.h"

namespace zirta::platform {
namespace {

using nlohmann::json;
using testing::LoopbackServer;
using testing::refusingBase;
using testing::Reply;
using testing::Request;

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

  EXPECT_TRUE(
      store.update({{"modelloLocale", "http://localhost:8080/v1"}, {"modelloLocaleNome", "qwen"}}));
  LocalModelServer chosen = LocalModelServer::fromPreferences(store);
  EXPECT_EQ(chosen.base, "http://localhost:8080/v1");
  EXPECT_EQ(chosen.model, "qwen");

  EXPECT_TRUE(store.update({{"modelloLocale", 8080}, {"modelloLocaleNome", ""}}));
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
