#include "zirta/platform/local_model_answers.h"

#include "zirta/platform/json_limits.h"

namespace zirta::platform {

using nlohmann::json;

std::optional<std::vector<std::string>> modelNamesIn(std::string_view body) {
  const std::optional<json> parsed = parseBoundedJSON(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto data = parsed->find("data");
  if (data == parsed->end() || !data->is_array()) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& entry : *data) {
    if (!entry.is_object()) continue;
    auto id = entry.find("id");
    if (id != entry.end() && id->is_string() && !id->get<std::string>().empty()) {
      names.push_back(id->get<std::string>());
    }
  }
  return names;
}

std::optional<std::string> completionTextIn(std::string_view body) {
  const std::optional<json> parsed = parseBoundedJSON(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto choices = parsed->find("choices");
  if (choices == parsed->end() || !choices->is_array() || choices->empty()) return std::nullopt;
  const json& first = choices->front();
  if (!first.is_object()) return std::nullopt;
  auto message = first.find("message");
  if (message == first.end() || !message->is_object()) return std::nullopt;
  auto content = message->find("content");
  if (content == message->end() || !content->is_string()) return std::nullopt;
  return content->get<std::string>();
}

}  // namespace zirta::platform
