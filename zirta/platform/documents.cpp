/*
 * Finds the Documents folder named in user-dirs.dirs text. documentsFolderFrom splits the text
 * into lines, and folderOfLine parses each line as one XDG_DOCUMENTS_DIR assignment. The last line
 * that parses wins, and a result equal to the home is refused. documentsFolder reads the file
 * under a size cap and otherwise falls back to home/Documents.
 */
#include "zirta/platform/documents.h"

#include <string>

#include "zirta/platform/files.h"

namespace zirta::platform {

namespace {

constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR";
constexpr std::string_view kHome = "$HOME";
// user-dirs.dirs is a few hundred bytes; anything far larger is not one.
constexpr size_t kUserDirsLimit = 64 * 1024;

void skipBlanks(std::string_view line, size_t& i) {
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
}

// The folder of one line, or nothing when the line is not a well-formed assignment of the key.
std::optional<std::filesystem::path> folderOfLine(std::string_view line,
                                                  const std::filesystem::path& home) {
  size_t i = 0;
  skipBlanks(line, i);
  // Refuses comment lines and other keys; XDG_DOCUMENTS_DIRS passes this check and fails at the
  // '=' check instead.
  if (line.substr(i, kKey.size()) != kKey) return std::nullopt;
  i += kKey.size();
  skipBlanks(line, i);
  if (i >= line.size() || line[i] != '=') return std::nullopt;
  ++i;
  skipBlanks(line, i);
  if (i >= line.size() || line[i] != '"') return std::nullopt;
  ++i;
  bool relative = false;
  if (line.substr(i, kHome.size()) == kHome) {
    relative = true;
    i += kHome.size();
    // Only '/' or the closing quote may follow $HOME, so "$HOMEX/..." is refused while "$HOME"
    // alone names the home.
    if (i >= line.size() || (line[i] != '/' && line[i] != '"')) return std::nullopt;
  } else if (i >= line.size() || line[i] != '/') {
    return std::nullopt;
  }
  std::string value;
  // Text after the closing quote, such as the \r of a CRLF line, is ignored; a trailing backslash
  // or a NUL refuses the line.
  for (;; ++i) {
    if (i >= line.size()) return std::nullopt;  // no closing quote
    char c = line[i];
    if (c == '"') break;
    if (c == '\\') {
      if (++i >= line.size()) return std::nullopt;
      c = line[i];
    }
    if (c == '\0') return std::nullopt;
    value += c;
  }
  if (!relative) return std::filesystem::path(value);
  while (!value.empty() && value.front() == '/') value.erase(0, 1);
  return value.empty() ? home : home / value;
}

bool isSameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto normal = [](const std::filesystem::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  return normal(a) == normal(b);
}

}  // namespace

std::optional<std::filesystem::path> documentsFolderFrom(std::string_view userDirs,
                                                         const std::filesystem::path& home) {
  std::optional<std::filesystem::path> folder;
  while (!userDirs.empty()) {
    size_t end = userDirs.find('\n');
    std::string_view line = userDirs.substr(0, end);
    userDirs.remove_prefix(end == std::string_view::npos ? userDirs.size() : end + 1);
    if (auto named = folderOfLine(line, home)) folder = std::move(named);
  }
  // This is checked only on the winning line, so a last line naming the home gives nothing even
  // after an earlier good line.
  if (!folder || isSameFolder(*folder, home)) return std::nullopt;
  return folder;
}

std::filesystem::path documentsFolder(const std::filesystem::path& home) {
  // A missing, non-regular or oversized file yields nothing from readFile, so the fallback
  // applies.
  if (auto text = readFile(home / ".config" / "user-dirs.dirs", kUserDirsLimit - 1)) {
    if (auto folder = documentsFolderFrom(*text, home)) return *folder;
  }
  return home / "Documents";
}

}  // namespace zirta::platform
