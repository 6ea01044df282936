// The reader inflates the image as a stream, one 512-byte block at a time, and never keeps file
// data: it only has to be present. A ustar header is accepted with its own magic ("ustar", "00")
// and only for type '0' (or NUL, the same) and '5': links, devices, pipes, and the pax and GNU
// extension headers (which could rename the next entry behind the reader's back) are refused.
// Whatever the archive holds, the whole inflated stream is bounded by kMaxUnpackedBytes, so a
// small image of zeros cannot keep the reader busy for long.
#include "zirta/update/release_archive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "zirta/platform/process.h"
#include "zirta/update/bundle.h"

namespace zirta {

namespace {

constexpr size_t kBlock = 512;
constexpr const char* kTar = "/usr/bin/tar";
constexpr double kTarLimit = 600;

// One gzip member, inflated on demand.
class Inflater {
 public:
  explicit Inflater(std::string_view input) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream_.avail_in = 0;
    left_ = input.size();
    // 16 + MAX_WBITS: a gzip wrapper, not zlib's own.
    ready_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK;
  }
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Fills `out` with the next `n` inflated bytes; false when the stream ends first, is corrupt,
  // or the total would pass kMaxUnpackedBytes.
  bool read(unsigned char* out, size_t n) {
    if (!ready_ || produced_ + n > kMaxUnpackedBytes) return false;
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(n);
    while (stream_.avail_out > 0) {
      if (ended_) return false;
      feed();
      const int rc = inflate(&stream_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        ended_ = true;
      } else if (rc != Z_OK) {
        return false;  // corrupt data, or no progress possible: the input is cut
      }
    }
    produced_ += n;
    return true;
  }

  // True when the member ends exactly at the end of the input after only zero bytes.
  bool endsWithZerosOnly() {
    std::array<unsigned char, 4096> buffer;
    while (!ended_) {
      stream_.next_out = buffer.data();
      stream_.avail_out = static_cast<uInt>(buffer.size());
      feed();
      const int rc = inflate(&stream_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        ended_ = true;
      } else if (rc != Z_OK) {
        return false;
      }
      const size_t got = buffer.size() - stream_.avail_out;
      produced_ += got;
      if (produced_ > kMaxUnpackedBytes) return false;
      if (std::any_of(buffer.begin(), buffer.begin() + got, [](unsigned char c) { return c; })) {
        return false;
      }
    }
    // A second member or any other trailing bytes are not one gzip member.
    return stream_.avail_in == 0 && left_ == 0;
  }

 private:
  void feed() {
    if (stream_.avail_in == 0 && left_ > 0) {
      const size_t chunk = std::min<size_t>(left_, 1 << 20);
      stream_.avail_in = static_cast<uInt>(chunk);
      left_ -= chunk;
    }
  }

  z_stream stream_{};
  size_t left_ = 0;
  uint64_t produced_ = 0;
  bool ready_ = false;
  bool ended_ = false;
};

// A header field up to its first NUL.
std::string_view field(const unsigned char* header, size_t offset, size_t length) {
  const char* start = reinterpret_cast<const char*>(header) + offset;
  return std::string_view(start, strnlen(start, length));
}

// An octal number field: optional leading spaces, digits, then NULs or spaces to its end.
std::optional<uint64_t> octal(const unsigned char* header, size_t offset, size_t length) {
  size_t i = offset;
  const size_t end = offset + length;
  while (i < end && header[i] == ' ') ++i;
  uint64_t value = 0;
  size_t digits = 0;
  for (; i < end && header[i] >= '0' && header[i] <= '7'; ++i, ++digits) {
    if (value > (UINT64_MAX >> 3)) return std::nullopt;
    value = value * 8 + (header[i] - '0');
  }
  if (digits == 0) return std::nullopt;
  for (; i < end; ++i) {
    if (header[i] != '\0' && header[i] != ' ') return std::nullopt;
  }
  return value;
}

bool validChecksum(const unsigned char* header) {
  auto stored = octal(header, 148, 8);
  if (!stored) return false;
  uint64_t sum = 0;
  for (size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : header[i];
  return sum == *stored;
}

// A relative path under the bundle folder with no empty, "." or ".." part.
bool admittedPath(std::string_view path) {
  const std::string_view top = kBundleName;
  if (!path.starts_with(top) || (path.size() > top.size() && path[top.size()] != '/')) {
    return false;
  }
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

std::optional<std::vector<ArchiveEntry>> releaseArchiveEntries(std::string_view image,
                                                               std::string* problem) {
  auto fail = [&](std::string why) -> std::optional<std::vector<ArchiveEntry>> {
    if (problem != nullptr) *problem = std::move(why);
    return std::nullopt;
  };
  Inflater in(image);
  std::vector<ArchiveEntry> entries;
  std::set<std::string> seen;
  uint64_t total = 0;
  std::array<unsigned char, kBlock> header;
  std::array<unsigned char, 64 * kBlock> skip;
  for (;;) {
    if (!in.read(header.data(), kBlock)) return fail("archivio interrotto");
    if (std::all_of(header.begin(), header.end(), [](unsigned char c) { return c == 0; })) {
      // The end: a second zero block, then nothing but zeros.
      if (!in.read(header.data(), kBlock) ||
          !std::all_of(header.begin(), header.end(), [](unsigned char c) { return c == 0; })) {
        return fail("blocco vuoto isolato");
      }
      if (!in.endsWithZerosOnly()) return fail("dati dopo la fine dell'archivio");
      if (entries.empty()) return fail("archivio vuoto");
      return entries;
    }
    if (!validChecksum(header.data())) return fail("intestazione non valida");
    if (field(header.data(), 257, 6) != "ustar" || header[262] != '\0' || header[263] != '0' ||
        header[264] != '0') {
      return fail("non è un archivio ustar");
    }
    const char type = static_cast<char>(header[156]);
    if (type != '0' && type != '\0' && type != '5') {
      return fail(std::string("tipo di voce non ammesso: ") + (type ? type : '0'));
    }
    const std::string_view prefix = field(header.data(), 345, 155);
    std::string path = std::string(prefix) + (prefix.empty() ? "" : "/");
    path += field(header.data(), 0, 100);
    const bool folder = type == '5';
    if (folder && path.ends_with('/')) path.pop_back();
    if (!admittedPath(path)) return fail("nome non ammesso: " + path);
    if (!seen.insert(path).second) return fail("voce ripetuta: " + path);
    auto size = octal(header.data(), 124, 12);
    if (!size || (folder && *size != 0)) return fail("dimensione non valida: " + path);
    total += *size;
    if (total > kMaxUnpackedBytes) return fail("archivio troppo grande");
    // The data, padded to whole blocks, must all be there.
    uint64_t left = (*size + kBlock - 1) / kBlock * kBlock;
    while (left > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, skip.size()));
      if (!in.read(skip.data(), n)) return fail("archivio interrotto: " + path);
      left -= n;
    }
    entries.push_back({std::move(path), folder, *size});
  }
}

bool attachReleaseImage(std::string_view bytes, const std::filesystem::path& image,
                        const std::filesystem::path& mount) {
  if (!releaseArchiveEntries(bytes)) return false;
  // Never -P: names stay inside the mount folder; owners and modes are the user's. GNU tar also
  // takes options from TAR_OPTIONS, which must not bring them back.
  platform::ProcessOptions options;
  options.environment = {{"TAR_OPTIONS", ""}};
  options.captureStandardError = false;
  options.awaitOutputAfterTimeout = false;
  const platform::ProcessResult unpacked = platform::runProcess(
      kTar,
      {"-xzf", image.string(), "-C", mount.string(), "--no-same-owner", "--no-same-permissions"},
      kTarLimit, options);
  return unpacked.started && !unpacked.timedOut && unpacked.status == 0;
}

}  // namespace zirta
