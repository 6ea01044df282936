/*
 * Serves the cache file's payload without parsing it per request. EncodedPayload::from reads the
 * text once through zirtaCacheFrom at its saved time, writes the result's compact text key by key,
 * and cuts it at each entry's "eta" and "ore". at() fills those slots with values aged to the
 * asked time. PayloadMemory::answer keeps one shared EncodedPayload keyed on the file's device,
 * inode, size and modification time, and rebuilds it under the lock only when these change.
 */
#include "zirta/app/payload_memory.h"

#include <sys/stat.h>

#include "zirta/app/scan_payload.h"
#include "zirta/core/json_text.h"
#include "zirta/core/time_forms.h"
#include "zirta/platform/files.h"
#include "zirta/scan/scan.h"
#include "zirta/sources/signature.h"

namespace zirta {

namespace {

using nlohmann::json;

// Appends `"key":` to `out`, encoded as the whole object's text encodes it.
void appendKey(std::string& out, const std::string& key) {
  // Encoding the key as a JSON string gives the escaping the whole object's encoding uses, so the
  // joined pieces match it byte for byte.
  out += compactJSON(json(key));
  out += ':';
}

}  // namespace

std::optional<EncodedPayload> EncodedPayload::from(std::string_view text) {
  std::optional<json> parsed = parseJSON(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto saved = parsed->find("salvata");
  if (saved == parsed->end() || !saved->is_number()) return std::nullopt;
  EncodedPayload encoded;
  encoded.savedAt_ = saved->get<double>();
  // Read at the time it was saved, the file needs no signature and its hours stay as written.
  std::optional<json> payload = zirtaCacheFrom(text, encoded.savedAt_, "");
  if (!payload) return std::nullopt;
  if (auto firma = payload->find("firma"); firma != payload->end() && firma->is_string()) {
    encoded.firma_ = firma->get<std::string>();
  }
  // The object's compact text, written key by key as nlohmann writes it (its keys sorted), with
  // a cut at each entry's "eta" and "ore".
  std::string piece = "{";
  bool firstKey = true;
  for (const auto& [key, value] : payload->items()) {
    if (!firstKey) piece += ',';
    firstKey = false;
    appendKey(piece, key);
    if (key != "elenco") {
      piece += compactJSON(value);
      continue;
    }
    piece += '[';
    bool firstEntry = true;
    for (const json& entry : value) {
      if (!firstEntry) piece += ',';
      firstEntry = false;
      piece += '{';
      bool firstField = true;
      for (const auto& [field, fieldValue] : entry.items()) {
        if (!firstField) piece += ',';
        firstField = false;
        appendKey(piece, field);
        // The value is left out and the piece ends here; since "eta" sorts before "ore", each
        // entry gives its eta slot first, the order at() fills them in.
        if (field == "eta" || field == "ore") {
          encoded.pieces_.push_back(std::move(piece));
          piece.clear();
          if (field == "ore") encoded.hours_.push_back(fieldValue.get<double>());
        } else {
          piece += compactJSON(fieldValue);
        }
      }
      piece += '}';
    }
    piece += ']';
  }
  piece += '}';
  encoded.pieces_.push_back(std::move(piece));
  return encoded;
}

std::optional<std::string> EncodedPayload::at(double now,
                                              const std::function<std::string()>& signature) const {
  // The negated test also gives nothing for a NaN on either side, as for a file saved after now.
  if (!(savedAt_ <= now)) return std::nullopt;
  const double fileAge = now - savedAt_;
  // The callback runs only for a file at least kPayloadTrustedAge old, so a young file never costs
  // a signature.
  if (fileAge >= kPayloadTrustedAge && (!firma_ || *firma_ != signature())) return std::nullopt;
  std::string out;
  std::size_t size = 0;
  for (const std::string& piece : pieces_) size += piece.size();
  out.reserve(size + hours_.size() * 48);
  out += pieces_[0];
  for (std::size_t i = 0; i < hours_.size(); ++i) {
    // The same sum zirtaCacheFrom makes, so the same number.
    const double hours = fileAge / 3600 + hours_[i];
    out += compactJSON(json(age(hours)));
    // Entry i owns pieces 2i+1 and 2i+2; for two entries the order is piece 0, eta0, 1, ore0, 2,
    // eta1, 3, ore1, 4.
    out += pieces_[2 * i + 1];
    out += compactJSON(json(hours));
    out += pieces_[2 * i + 2];
  }
  return out;
}

std::optional<std::string> PayloadMemory::answer(const std::filesystem::path& home, double now) {
  const std::filesystem::path path = zirtaCachePath(home);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  const Identity identity{
      status.st_dev, status.st_ino, status.st_size,
      static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec};
  std::shared_ptr<const EncodedPayload> payload;
  {
    std::lock_guard lock(mutex_);
    // A changed identity drops the old payload first. The identity is kept only after a successful
    // read, so an unreadable file is tried again on the next request, while one that reads as no
    // cache is remembered as null.
    if (identity_ != identity) {
      identity_.reset();
      payload_.reset();
      if (auto text = platform::readFile(path)) {
        if (auto encoded = EncodedPayload::from(*text)) {
          payload_ = std::make_shared<const EncodedPayload>(std::move(*encoded));
        }
        identity_ = identity;
      }
    }
    payload = payload_;
  }
  if (!payload) return std::nullopt;
  return payload->at(now, [&] {
    ScanContext context(home);
    return sourcesSignature(context);
  });
}

}  // namespace zirta
