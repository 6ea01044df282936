// The XDG base folders of a home. The environment's values describe the process's own home
// only: for any other home folder (a fixture home, a home being looked at) the defaults under
// it apply. Thread-safe.
#pragma once

#include <filesystem>

namespace zirta::platform {

// $XDG_DATA_HOME when `home` is the process's own home and the variable holds an absolute path;
// otherwise `home`/.local/share. A relative or empty value is ignored.
std::filesystem::path dataHome(const std::filesystem::path& home);

}  // namespace zirta::platform
