/*
 * Reads and writes the four Info.plist values through libplist, and locates the running copy and
 * the places updates come from and go to. parseBundleInfo keeps a value only when it is text.
 * readBundleInfo, buildNumber, shortVersion and RunningCopy::at reread the file on every call, so
 * they see a bundle swapped in under the same path. RunningCopy::current alone keeps its first
 * result for the life of the process.
 */
#include "zirta/update/bundle.h"

#include <plist/plist.h>

#include <charconv>
#include <limits>
#include <memory>
#include <system_error>

#include "zirta/platform/files.h"
#include "zirta/sources/plist.h"

namespace zirta {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> stringValue(plist_t dict, const char* key) {
  plist_t node = plist_dict_get_item(dict, key);
  // A value of another plist type, such as an integer, counts as missing.
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  if (text == nullptr) return std::nullopt;
  // The length is taken from libplist rather than found by scanning for a terminating zero.
  return std::string(text, length);
}

}  // namespace

std::optional<BundleInfo> parseBundleInfo(std::string_view bytes) {
  Plist root = parsePlist(bytes);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
  BundleInfo info;
  info.identifier = stringValue(root.get(), "CFBundleIdentifier");
  info.shortVersion = stringValue(root.get(), "CFBundleShortVersionString");
  info.version = stringValue(root.get(), "CFBundleVersion");
  info.channel = stringValue(root.get(), "OrleaChannel");
  return info;
}

std::optional<BundleInfo> readBundleInfo(const fs::path& app) {
  auto bytes = platform::readFile(app / "Contents" / "Info.plist");
  if (!bytes) return std::nullopt;
  return parseBundleInfo(*bytes);
}

// Values that are absent leave their key out of the dictionary, so parsing the output gives back
// the same BundleInfo.
std::string bundleInfoXML(const BundleInfo& info) {
  Plist root(plist_new_dict());
  auto put = [&](const char* key, const std::optional<std::string>& value) {
    if (value) plist_dict_set_item(root.get(), key, plist_new_string(value->c_str()));
  };
  put("CFBundleIdentifier", info.identifier);
  put("CFBundleShortVersionString", info.shortVersion);
  put("CFBundleVersion", info.version);
  put("OrleaChannel", info.channel);
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  // If no XML was produced, the result is an empty string.
  std::string out(xml != nullptr ? xml : "", xml != nullptr ? length : 0);
  plist_to_xml_free(xml);
  return out;
}

// For example "+12" gives 12 and "-3" gives -3, while "+-3", "12a", "" and a value beyond int64_t
// (from_chars reports out of range) each give 0.
int64_t buildNumberOf(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  std::string_view digits = *text;
  // from_chars takes a minus sign but not a plus sign.
  const bool plus = digits.front() == '+';
  if (plus) digits.remove_prefix(1);
  // A plus followed by a minus is refused, because from_chars alone would accept the minus.
  if (digits.empty() || (plus && digits.front() == '-')) return 0;
  int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

int64_t buildNumber(const fs::path& app) {
  auto info = readBundleInfo(app);
  return info ? buildNumberOf(info->version) : 0;
}

std::string shortVersion(const fs::path& app) {
  auto info = readBundleInfo(app);
  return info && info->shortVersion ? *info->shortVersion : "0";
}

// For example ".../Orlea Zirta.app/Contents/MacOS/zirta" gives the bundle ".../Orlea Zirta.app",
// while "/build/zirta" gives "/build". A missing Info.plist leaves the channel "local" and the
// identifier empty.
RunningCopy RunningCopy::at(const fs::path& executable) {
  RunningCopy copy;
  copy.executable = executable;
  const fs::path macos = executable.parent_path();
  const fs::path contents = macos.parent_path();
  if (macos.filename() == "MacOS" && contents.filename() == "Contents") {
    copy.bundle = contents.parent_path();
  } else {
    copy.bundle = macos;
  }
  if (auto info = readBundleInfo(copy.bundle)) {
    if (info->channel) copy.channel = *info->channel;
    if (info->identifier) copy.identifier = *info->identifier;
  }
  return copy;
}

const RunningCopy& RunningCopy::current() {
  // The static is initialized once, on the first call, and C++ makes that first initialization
  // thread-safe. If /proc/self/exe cannot be read, the copy has an empty executable and the
  // "local" channel.
  static const RunningCopy copy = [] {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? RunningCopy{} : RunningCopy::at(self);
  }();
  return copy;
}

fs::path installedApp(const fs::path& home) { return home / "Applications" / kBundleName; }

fs::path localBuild(const fs::path& home) {
  return home / "Documents" / "Orlea" / "Fase0" / "build.noindex" / kBundleName;
}

bool onMountedImage(const fs::path& path) {
  const std::string& text = path.native();
  return text.find("/AppTranslocation/") != std::string::npos || text.starts_with("/Volumes/");
}

// For example a release copy at "/opt/Orlea Zirta.app" is updated in place only when "/opt" is
// writable, and otherwise in the installed copy under the home.
fs::path appTarget(const RunningCopy& copy, const fs::path& home) {
  if (copy.channel == kLocalChannel || copy.bundle.empty() || onMountedImage(copy.bundle)) {
    return installedApp(home);
  }
  if (platform::isWritableFolder(copy.bundle.parent_path())) return copy.bundle;
  return installedApp(home);
}

fs::path bundleExecutable(const fs::path& app) { return app / "Contents" / "MacOS" / "zirta"; }

}  // namespace zirta
