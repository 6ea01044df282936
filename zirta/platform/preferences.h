// The user's preference store: one JSON object in preferences.json of our settings folder
// (~/.config/orlea-zirta, OwnPlaces::config), shared by the window, the agent and the command
// line. Readers read the whole file without a lock (writers replace it atomically); every write
// is a read-modify-write under an exclusive flock on preferences.lock beside it, so two
// processes writing different keys never lose each other's key. Thread-safe.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zirta::platform {

// The largest preference file: the reader takes nothing longer as ours, and no write of ours
// produces anything longer.
inline constexpr size_t kPreferenceFileLimit = size_t{4} << 20;

// What a write did. kTooLarge: the object would not fit in kPreferenceFileLimit, so nothing was
// written and the file is as it was.
enum class WriteResult { kWritten, kUnwritable, kTooLarge };

class Preferences {
 public:
  // The store under the given home folder.
  explicit Preferences(const std::filesystem::path& home);

  // The store of the user's own home folder.
  static const Preferences& standard();

  // The whole object; empty when the file is missing, malformed (not a JSON object, nested
  // deeper than 512 levels, over kPreferenceFileLimit) or cannot be read (permissions, not a
  // regular file).
  nlohmann::json all() const;

  // The value under `key`, or nothing when absent.
  std::optional<nlohmann::json> get(const std::string& key) const;

  // Sets every key of `values` (an object) in one locked write; a null value removes its key.
  // A malformed file is first kept aside as preferences.json.corrupt, or, when that exists, as
  // preferences.json.corrupt-YYYYMMDD-HHMMSS. False when the store cannot be
  // written: the lock is not had within 10 seconds, the file exists but cannot be read (it is
  // then never written over), a malformed file cannot be kept aside, the new object would be
  // longer than kPreferenceFileLimit (the file is then left as it was), or the write fails.
  [[nodiscard]] bool update(const nlohmann::json& values) const;

  // Changes the whole object with `change` under the store's lock, so that a read-modify-write
  // of a value (adding to a stored list, applying several settings) never loses a change made
  // at the same moment by another thread or process. `change` sees the current object (empty
  // when the file is missing or malformed) and must not call back into the store. False when
  // the store cannot be written, as for update(); `change` may then not have run.
  [[nodiscard]] bool modify(const std::function<void(nlohmann::json& object)>& change) const;
  // The same, telling a write refused for its size from the other failures.
  [[nodiscard]] WriteResult change(const std::function<void(nlohmann::json& object)>& change) const;

  // The same for one value: `change` gets the value under `key` (null when absent) and gives
  // the new one; null removes the key.
  [[nodiscard]] bool modify(
      const std::string& key,
      const std::function<nlohmann::json(const nlohmann::json& value)>& change) const;
  [[nodiscard]] WriteResult change(
      const std::string& key,
      const std::function<nlohmann::json(const nlohmann::json& value)>& change) const;

  [[nodiscard]] bool set(const std::string& key, nlohmann::json value) const;
  [[nodiscard]] bool remove(const std::string& key) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path lockPath_;
};

}  // namespace zirta::platform
