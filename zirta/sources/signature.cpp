#include "zirta/sources/signature.h"

#include <cmath>
#include <vector>

#include "zirta/platform/files.h"
#include "zirta/sources/paths.h"

namespace zirta {

std::string sourcesSignature(ScanContext& context) {
  std::vector<std::filesystem::path> files = {messagesPath(context.home), waPath(context.home),
                                              callDBPath(context.home)};
  if (auto mail = mailIndexPath(context)) files.push_back(*mail);
  std::string signature;
  for (const auto& file : files) {
    for (const std::string& suffix : {std::string(), std::string("-wal")}) {
      double mtime = platform::modificationTime(file.string() + suffix).value_or(0);
      if (!signature.empty()) signature += ",";
      signature += std::to_string(static_cast<long long>(std::trunc(mtime)));
    }
  }
  return signature;
}

}  // namespace zirta
