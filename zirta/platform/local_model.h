// The on-device language model: a local chat-completions server of the OpenAI kind (llama.cpp's
// llama-server, Ollama, LM Studio) listening on loopback. Only loopback addresses are ever
// contacted. Every call is a blocking HTTP exchange bounded by its timeout; thread-safe.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/platform/preferences.h"

namespace zirta::platform {

// Where the server is looked for when the preference store names none.
inline constexpr const char* kDefaultLocalModelBase = "http://127.0.0.1:11434/v1";
// Preference keys: the server's base address and the model's name.
inline constexpr const char* kLocalModelBaseKey = "modelloLocale";
inline constexpr const char* kLocalModelNameKey = "modelloLocaleNome";

struct LocalModelServer {
  std::string base = kDefaultLocalModelBase;  // as "http://127.0.0.1:11434/v1"
  std::string model;                          // empty: the first model the server lists

  // From "modelloLocale" and "modelloLocaleNome"; a missing, empty or non-text value keeps the
  // default.
  static LocalModelServer fromPreferences(const Preferences& store);
};

// True for an http or https address whose host is localhost, an IPv4 address in 127.0.0.0/8 or
// [::1].
bool isLoopbackAddress(std::string_view base);

// The model names the server lists at GET {base}/models; nothing when the address is not
// loopback, or the server does not answer 200 with a list of models within `timeout` seconds.
std::optional<std::vector<std::string>> listModels(std::string_view base, double timeout = 2);

// The server answers its model list with at least one model within 2 seconds.
bool modelAvailable(std::string_view base);

// A structured answer asked of the model: the JSON schema the reply must follow.
struct JsonSchemaFormat {
  std::string name;
  nlohmann::ordered_json schema;  // ordered: models generate properties in schema order
};

// One POST {base}/chat/completions with `system` as the system message and `user` as the user
// message, and, when `format` is given, a response_format of type json_schema. Gives the
// assistant's text exactly as sent (possibly empty); nothing when the address is not loopback,
// no model can be named, the server fails, answers something else than a completion, or does
// not finish within `timeout` seconds (the model lookup included).
std::optional<std::string> chatCompletion(const LocalModelServer& server, const std::string& system,
                                          const std::string& user,
                                          const std::optional<JsonSchemaFormat>& format,
                                          double timeout);

}  // namespace zirta::platform
