// Comparing what the user typed with what an application shows, where the application may have
// rewrapped the text or made its quotes typographic. Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace zirta {

// `text` with every white-space character and line break removed, "’" and "‘" made "'" and
// "“" and "”" made '"'.
std::string loose(std::string_view text);

}  // namespace zirta
