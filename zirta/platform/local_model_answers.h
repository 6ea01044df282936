// Reading what a local chat-completions server answers: its model list and a completion. The
// server is a program anyone may run on loopback, so its answers are outside bytes, read through
// the one JSON limit. Built into the library and into the desktop module. Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirta::platform {

// The non-empty "id" texts of the objects in "data" of GET /models, in order; nothing when the
// body is not a JSON object holding a "data" array.
std::optional<std::vector<std::string>> modelNamesIn(std::string_view body);

// The text of choices[0].message.content of a completion; nothing when it is not there as text.
std::optional<std::string> completionTextIn(std::string_view body);

}  // namespace zirta::platform
