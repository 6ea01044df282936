#include "zirta/platform/local_model_answers.h"

#include <gtest/gtest.h>

namespace zirta::platform {
namespace {

// What a server answers is read only in the documented shapes, and never past the one JSON
// limit: sixteen megabytes of brackets are refused at the first level too deep.
TEST(LocalModelAnswers, AreReadInTheirShapesWithinTheJSONLimit) {
  const std::string deep(size_t{16} << 20, '[');
  struct Case {
    std::string body;
    std::optional<std::vector<std::string>> names;
    std::optional<std::string> text;
  } cases[] = {
      {R"({"data":[{"id":"llama"},{"id":""},{"id":3},"x",{"id":"qwen"}]})",
       std::vector<std::string>{"llama", "qwen"}, std::nullopt},
      {R"({"choices":[{"message":{"role":"assistant","content":"{\"chiede\":true}"}}]})",
       std::nullopt, "{\"chiede\":true}"},
      {R"({"choices":[{"message":{"content":""}}]})", std::nullopt, ""},
      {R"({"choices":[]})", std::nullopt, std::nullopt},
      {R"({"choices":[{"message":{"content":7}}]})", std::nullopt, std::nullopt},
      {R"({"data":{}})", std::nullopt, std::nullopt},
      {"[]", std::nullopt, std::nullopt},
      {"non è JSON", std::nullopt, std::nullopt},
      {deep, std::nullopt, std::nullopt},
      {R"({"data":[],"choices":)" + std::string(600, '[') + std::string(600, ']') + "}",
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 80));
    EXPECT_EQ(modelNamesIn(c.body), c.names);
    EXPECT_EQ(completionTextIn(c.body), c.text);
  }
}

}  // namespace
}  // namespace zirta::platform
