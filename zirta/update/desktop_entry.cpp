// Desktop entry syntax. Exec= is a command line of the desktop entry format: a quoted
// argument may hold spaces, but a double quote, backquote, dollar sign or backslash inside it
// needs escaping twice (once for the quoting, once for the key file), so such a path is not
// written at all, as for the systemd units; "%" starts a field code and is doubled.
#include "zirta/update/desktop_entry.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <system_error>

#include "zirta/platform/files.h"
#include "zirta/platform/home.h"
#include "zirta/update/texts.h"

namespace zirta {

namespace texts = update_texts;

namespace {

namespace fs = std::filesystem;

// The largest icon file we copy.
constexpr size_t kIconLimit = size_t{4} << 20;

bool writableInExec(std::string_view path) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  if (path.size() > INT32_MAX) return false;
  u_strFromUTF8(nullptr, 0, &length, path.data(), static_cast<int32_t>(path.size()), &status);
  const bool utf8 = status == U_BUFFER_OVERFLOW_ERROR ||
                    status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
  return utf8 && std::none_of(path.begin(), path.end(), [](char c) {
           const auto u = static_cast<unsigned char>(c);
           return c == '"' || c == '`' || c == '$' || c == '\\' || u < 0x20 || u == 0x7f;
         });
}

// The data folder of `home` that holds ours: ~/.local/share, or $XDG_DATA_HOME for the user.
fs::path dataHome(const fs::path& home) { return platform::ownPlaces(home).data.parent_path(); }

// Our icon files in a theme folder laid out as hicolor is, relative to it.
std::vector<fs::path> iconFiles(const fs::path& theme) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const fs::directory_entry& size : fs::directory_iterator(theme, ec)) {
    const std::string extension = size.path().filename() == "scalable" ? ".svg" : ".png";
    const fs::path file = size.path().filename() / "apps" / (std::string(kIconName) + extension);
    if (fs::is_regular_file(theme / file, ec)) files.push_back(file);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

fs::path applicationsFolder(const fs::path& home) { return dataHome(home) / "applications"; }

fs::path iconThemeFolder(const fs::path& home) { return dataHome(home) / "icons" / "hicolor"; }

fs::path bundleIconTheme(const fs::path& bundle) {
  return bundle / "Contents" / "Resources" / "icons" / "hicolor";
}

std::optional<std::string> desktopEntry(const fs::path& executable) {
  if (!writableInExec(executable.native())) return std::nullopt;
  std::string exec;
  for (char c : executable.native()) {
    exec += c;
    if (c == '%') exec += '%';
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Orlea Zirta\n"
         "GenericName=" +
         std::string(texts::kEntryGenericName) + "\nComment=" + std::string(texts::kEntryComment) +
         "\nKeywords=" + std::string(texts::kEntryKeywords) +
         "\n"
         "Exec=\"" +
         exec +
         "\"\n"
         "Icon=" +
         std::string(kIconName) +
         "\n"
         "Terminal=false\n"
         "Categories=Network;InstantMessaging;Email;\n"
         "StartupNotify=true\n"
         "StartupWMClass=" +
         std::string(kIconName) + "\n";
}

std::optional<size_t> installDesktopEntry(const fs::path& executable, const fs::path& iconTheme,
                                          const fs::path& home) {
  const std::optional<std::string> entry = desktopEntry(executable);
  if (!entry) return std::nullopt;
  size_t copied = 0;
  for (const fs::path& file : iconFiles(iconTheme)) {
    const std::optional<std::string> bytes = platform::readFile(iconTheme / file, kIconLimit);
    if (bytes && platform::writeFileAtomically(iconThemeFolder(home) / file, *bytes)) ++copied;
  }
  // The entry last: a launcher never shows an icon that is not there yet.
  if (!platform::writeFileAtomically(applicationsFolder(home) / kDesktopEntryFile, *entry)) {
    return std::nullopt;
  }
  return copied;
}

size_t removeDesktopEntry(const fs::path& home) {
  std::error_code ec;
  size_t removed = fs::remove(applicationsFolder(home) / kDesktopEntryFile, ec) ? 1 : 0;
  const fs::path theme = iconThemeFolder(home);
  for (const fs::path& file : iconFiles(theme)) {
    if (fs::remove(theme / file, ec)) ++removed;
  }
  return removed;
}

}  // namespace zirta
