#include "zirta/platform/preferences.h"

#include "zirta/platform/file_lock.h"
#include "zirta/platform/files.h"
#include "zirta/platform/home.h"

namespace zirta::platform {

namespace {

using nlohmann::json;

// What the file holds: a JSON object, nothing (missing file), or malformed bytes.
struct Contents {
  json object = json::object();
  bool malformed = false;
};

Contents readContents(const std::filesystem::path& path) {
  Contents c;
  auto bytes = readFile(path);
  if (!bytes) return c;
  json parsed = json::parse(*bytes, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    c.malformed = true;
    return c;
  }
  c.object = std::move(parsed);
  return c;
}

}  // namespace

Preferences::Preferences(const std::filesystem::path& home)
    : path_(home / "Library/Preferences/local.orlea.zirta.json"),
      lockPath_(home / "Library/Preferences/local.orlea.zirta.lock") {}

const Preferences& Preferences::standard() {
  static const Preferences store(home());
  return store;
}

json Preferences::all() const { return readContents(path_).object; }

std::optional<json> Preferences::get(const std::string& key) const {
  json object = all();
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return *it;
}

bool Preferences::update(const json& values) const {
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  FileLock lock(lockPath_, FileLock::Wait::kBlock);
  if (!lock.held()) return false;
  Contents current = readContents(path_);
  if (current.malformed) {
    // Keep the user's bytes before they are replaced; an older kept copy is overwritten.
    auto bytes = readFile(path_);
    if (!bytes || !writeFileAtomically(path_.string() + ".corrupt", *bytes)) return false;
  }
  for (const auto& [key, value] : values.items()) {
    if (value.is_null()) {
      current.object.erase(key);
    } else {
      current.object[key] = value;
    }
  }
  return writeFileAtomically(path_,
                             current.object.dump(-1, ' ', false, json::error_handler_t::replace));
}

bool Preferences::set(const std::string& key, json value) const {
  if (value.is_null()) return remove(key);
  return update(json{{key, std::move(value)}});
}

bool Preferences::remove(const std::string& key) const { return update(json{{key, nullptr}}); }

}  // namespace zirta::platform
