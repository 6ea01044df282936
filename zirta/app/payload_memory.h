// The scene server's memory of the payload's cache file (zirta.json): the answer of
// /api/zirta?cache=1 kept in its encoded form, so that a request neither parses the file nor
// encodes the payload again. The memory holds the file's text cut at each entry's "ore" and "eta",
// the only values that change with the file's age; a request fills them in at its own time. The
// file is read again whenever it is another (its inode, size or modification time changed).
// Thread-safe: one lock guards the memory; the answers are built outside it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/core/clock.h"

namespace zirta {

// The payload of a zirta.json text, ready to be encoded at any time.
class EncodedPayload {
 public:
  // Nothing unless `text` reads as a cache at the time it was saved (see zirtaCacheFrom).
  static std::optional<EncodedPayload> from(std::string_view text);

  // The compact text of zirtaCacheFrom(text, now, signature()), byte for byte, or nothing when
  // that gives nothing. `signature` is asked for only when the file is old enough to need it.
  std::optional<std::string> at(double now, const std::function<std::string()>& signature) const;

 private:
  double savedAt_ = 0;
  std::optional<std::string> firma_;
  // The text between the slots: each entry has an "eta" slot, then an "ore" slot (the keys come
  // sorted), so pieces_.size() == hours_.size() * 2 + 1.
  std::vector<std::string> pieces_;
  std::vector<double> hours_;  // each entry's "ore" when the file was saved
};

class PayloadMemory {
 public:
  // The encoded answer of the cache file of `home` at `now`, or nothing when the file reads as
  // no cache (loadZirtaCache).
  std::optional<std::string> answer(const std::filesystem::path& home, double now = nowSeconds());

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long modified = 0;  // nanoseconds
    bool operator==(const Identity&) const = default;
  };

  std::mutex mutex_;
  std::optional<Identity> identity_;
  std::shared_ptr<const EncodedPayload> payload_;  // null when the file read as no cache
};

}  // namespace zirta
