#include "zirta/sources/signature.h"

#include <cmath>
#include <vector>

#include "zirta/platform/files.h"
#include "zirta/sources/stores.h"

namespace zirta {

namespace {

// The signature's fixed order: Mail, whose index may be missing, after the stores at fixed
// paths; the stores not named follow in the table's order.
constexpr std::string_view kSignatureOrder[] = {"messaggi", "whatsapp", "chiamate", "email"};

}  // namespace

std::string sourcesSignature(ScanContext& context) {
  std::vector<std::filesystem::path> files;
  for (const MessageStore* store : storesInOrder(kSignatureOrder)) {
    std::optional<std::filesystem::path> database = store->locate(context);
    if (!database) continue;
    for (std::filesystem::path& file : store->watched(*database)) files.push_back(std::move(file));
  }
  std::string signature;
  for (const auto& file : files) {
    double mtime = platform::modificationTime(file.string()).value_or(0);
    if (!signature.empty()) signature += ",";
    signature += std::to_string(static_cast<long long>(std::trunc(mtime)));
  }
  return signature;
}

}  // namespace zirta
