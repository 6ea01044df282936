/*
 * Writes ustar headers field by field into 512-byte blocks and joins them with padded data into
 * archives. It compresses with zlib into one gzip member. For real folders it runs the system tar
 * and reads back the result.
 */
#include "testing/tar_image.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "zirta/platform/files.h"
#include "zirta/platform/process.h"
#include "zirta/update/release_manifest.h"

namespace zirta::testing {

namespace {

// Overwrites at most `length` bytes at `offset`, so the header stays 512 bytes. A shorter value
// leaves the rest of the field as it was; a longer one is cut to its first `length` bytes.
void put(std::string& header, size_t offset, const std::string& value, size_t length) {
  header.replace(offset, std::min(value.size(), length), value.substr(0, length));
}

// Gives length - 1 zero-padded octal digits, so the field's last byte stays NUL: 0644 with length
// 8 gives 0000644.
std::string octalField(unsigned long long value, size_t length) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*llo", static_cast<int>(length - 1), value);
  return buffer;
}

}  // namespace

std::string tarHeader(const TarEntry& entry) {
  std::string header(512, '\0');
  put(header, 0, entry.name, 100);
  put(header, 100, octalField(0644, 8), 8);
  put(header, 108, octalField(0, 8), 8);
  put(header, 116, octalField(0, 8), 8);
  // A non-negative size is written as given even when it differs from the data, which lets tests
  // make headers that do not match their data.
  const unsigned long long size =
      entry.size >= 0 ? static_cast<unsigned long long>(entry.size) : entry.data.size();
  put(header, 124, octalField(size, 12), 12);
  put(header, 136, octalField(1700000000, 12), 12);
  header[156] = entry.type;
  put(header, 157, entry.link, 100);
  put(header, 257, entry.magic, 8);
  put(header, 345, entry.prefix, 155);
  // The checksum sums the header with its own field read as eight spaces. The six digits written
  // over them leave the last two spaces in place.
  header.replace(148, 8, 8, ' ');
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  put(header, 148, octalField(sum, 7), 7);
  return header;
}

std::string tarArchive(const std::vector<TarEntry>& entries) {
  std::string out;
  for (const TarEntry& entry : entries) {
    out += tarHeader(entry);
    out += entry.data;
    // Pads data to a block boundary: 700 bytes get 324 zero bytes, and 512 bytes get none.
    out.append((512 - entry.data.size() % 512) % 512, '\0');
  }
  out.append(1024, '\0');
  return out;
}

std::string gzipped(const std::string& bytes) {
  z_stream stream{};
  // 16 + MAX_WBITS selects the gzip wrapper. The output is sized from deflateBound so that one
  // Z_FINISH call completes, then trimmed to total_out.
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string packFolder(const std::filesystem::path& folder) {
  // tar runs from the folder's parent, so the archive's top entry is the folder's own name.
  const std::filesystem::path image = folder.parent_path() / (folder.filename().string() + ".tgz");
  platform::ProcessResult packed =
      platform::runProcess("/usr/bin/tar",
                           {"--format=ustar", "-czf", image.string(), "-C",
                            folder.parent_path().string(), folder.filename().string()},
                           120);
  if (packed.status != 0) return {};
  std::string bytes = platform::readFile(image, kMaxReleaseImageBytes).value_or("");
  std::filesystem::remove(image);
  return bytes;
}

}  // namespace zirta::testing
