// mako's configuration file, read only for what the silence needs: whether a mode has a section
// of its own. Pure function; thread-safe.
#pragma once

#include <string_view>

namespace zirta::platform {

// Whether `config` (the text of mako's configuration file) has a criteria section for `mode`: a
// line "[... mode=NAME ...]" whose fields, separated by spaces, include mode=`mode` (the value
// may be in double quotes). Without one, switching to that mode changes nothing mako shows.
bool makoDefinesMode(std::string_view config, std::string_view mode);

}  // namespace zirta::platform
