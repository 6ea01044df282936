#include "zirta/platform/preferences.h"

#include <chrono>

#include "zirta/platform/file_lock.h"
#include "zirta/platform/files.h"
#include "zirta/platform/home.h"
#include "zirta/platform/json_limits.h"

namespace zirta::platform {

namespace {

using nlohmann::json;

// How long a write waits for another writer's lock before it fails.
constexpr auto kLockLimit = std::chrono::seconds(10);

// What the file holds: a JSON object, nothing (missing file), malformed bytes, or a file that
// exists but cannot be read.
struct Contents {
  json object = json::object();
  bool malformed = false;
  bool unreadable = false;
};

Contents readContents(const std::filesystem::path& path) {
  Contents c;
  FileContents file = readRegularFile(path, kPreferenceFileLimit);
  switch (file.status) {
    case FileStatus::kNotFound:
      return c;
    case FileStatus::kFailed:
      c.unreadable = true;
      return c;
    case FileStatus::kTooLarge:
      c.malformed = true;
      return c;
    case FileStatus::kOkay:
      break;
  }
  std::optional<json> parsed = parseBoundedJSON(file.bytes);
  if (!parsed || !parsed->is_object()) {
    c.malformed = true;
    return c;
  }
  c.object = std::move(*parsed);
  return c;
}

}  // namespace

Preferences::Preferences(const std::filesystem::path& home)
    : path_(ownPlaces(home).config / "preferences.json"),
      lockPath_(ownPlaces(home).config / "preferences.lock") {}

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
  return modify([&values](json& object) {
    for (const auto& [key, value] : values.items()) {
      if (value.is_null()) {
        object.erase(key);
      } else {
        object[key] = value;
      }
    }
  });
}

WriteResult Preferences::change(const std::function<void(json& object)>& change) const {
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  FileLock lock(lockPath_, std::chrono::duration_cast<std::chrono::milliseconds>(kLockLimit));
  if (!lock.held()) return WriteResult::kUnwritable;
  Contents current = readContents(path_);
  // A store that exists but cannot be read still holds the user's settings.
  if (current.unreadable) return WriteResult::kUnwritable;
  // What is too large to read back is refused before a malformed file is moved aside, so a
  // refused write leaves everything where it was.
  change(current.object);
  if (!current.object.is_object()) return WriteResult::kUnwritable;
  const std::string text = current.object.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() > kPreferenceFileLimit) return WriteResult::kTooLarge;
  if (current.malformed && !keepAside(path_, kPreferenceFileLimit)) {
    return WriteResult::kUnwritable;
  }
  return writeFileAtomically(path_, text) ? WriteResult::kWritten : WriteResult::kUnwritable;
}

WriteResult Preferences::change(const std::string& key,
                                const std::function<json(const json& value)>& change) const {
  return this->change([&](json& object) {
    auto it = object.find(key);
    json value = change(it == object.end() ? json() : *it);
    if (value.is_null()) {
      object.erase(key);
    } else {
      object[key] = std::move(value);
    }
  });
}

bool Preferences::modify(const std::function<void(json& object)>& change) const {
  return this->change(change) == WriteResult::kWritten;
}

bool Preferences::modify(const std::string& key,
                         const std::function<json(const json& value)>& change) const {
  return this->change(key, change) == WriteResult::kWritten;
}

bool Preferences::set(const std::string& key, json value) const {
  if (value.is_null()) return remove(key);
  return update(json{{key, std::move(value)}});
}

bool Preferences::remove(const std::string& key) const { return update(json{{key, nullptr}}); }

}  // namespace zirta::platform
