// Feeds arbitrary bytes to the reader of a unit's ExecStart= line. A path it reads back must come
// out of our own writer unchanged: the unit written for it reads as that path and "--orlea".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zirta/update/background_agent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto arguments = zirta::execStartArguments(text);
  if (!arguments) return 0;
  if (arguments->empty()) std::abort();
  const std::string& program = arguments->front();
  if (program.empty() || program.find('\0') != std::string::npos) return 0;
  auto unit = zirta::agentServiceUnit(program);
  if (!unit) return 0;
  auto again = zirta::execStartArguments(*unit);
  if (!again || *again != std::vector<std::string>{program, "--orlea"}) std::abort();
  return 0;
}
