#include "zirta/sources/paths.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;

std::filesystem::path messagesPath(const std::filesystem::path& home) {
  return home / "Library/Messages/chat.db";
}

std::filesystem::path waPath(const std::filesystem::path& home) {
  return home / "Library/Group Containers/group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite";
}

std::filesystem::path callDBPath(const std::filesystem::path& home) {
  return home / "Library/Application Support/CallHistoryDB/CallHistory.storedata";
}

std::optional<std::filesystem::path> mailIndexPath(ScanContext& context) {
  struct Candidate {
    std::filesystem::path path;
    long long version;
  };
  std::vector<Candidate> candidates;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(context.home / "Library/Mail", ec), end;
       !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with("V")) continue;
    long long version = 0;
    auto [p, err] = std::from_chars(name.data() + 1, name.data() + name.size(), version);
    if (err != std::errc() || p != name.data() + name.size()) version = 0;
    candidates.push_back({it->path(), version});
  }
  if (candidates.empty()) {
    context.problems.emplace_back(texts::kNoMailFolder);
    return std::nullopt;
  }
  // Directory order is arbitrary; sort by name first so the stable sort gives a fixed answer.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.path < b.path; });
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.version > b.version; });
  for (const Candidate& c : candidates) {
    std::filesystem::path index = c.path / "MailData/Envelope Index";
    if (std::filesystem::exists(index, ec)) return index;
  }
  return std::nullopt;
}

}  // namespace zirta
