// Checking a bundle reads the three signature files first (small, and the signature decides
// whether the rest is worth reading), then walks the bundle without following links: every
// entry must be a folder or a regular file, and the regular files outside the signature folder
// must be exactly the manifest's paths. Only then are the files hashed, each opened without
// following a link and checked to still be a regular file, so a link or a pipe swapped in after
// the walk cannot lead the reader elsewhere or block it.
#include "zirta/update/code_signature.h"

#include <sodium.h>

#include <algorithm>
#include <system_error>

#include "zirta/platform/files.h"

namespace zirta {

namespace {

namespace fs = std::filesystem;

// Caps the manifest read in signingTeam at 16 MiB, so an oversized file is refused before its
// signature is checked.
constexpr size_t kMaxManifestBytes = 16 << 20;
// A SHA-256 digest is 32 bytes, so its hex form is 64 characters.
constexpr size_t kDigestHexLength = 64;
constexpr const char* kTeamFile = "team.pub";
constexpr const char* kManifestFile = "manifest";
constexpr const char* kSignatureFile = "manifest.sig";

// The function-local static runs sodium_init once, even with several threads, and caches whether
// it succeeded for every later caller.
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string hex(const unsigned char* bytes, size_t length) {
  // The extra byte holds the NUL that sodium_bin2hex writes, and pop_back drops it, so 8 bytes
  // give 16 hex digits.
  std::string out(length * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, length);
  out.pop_back();
  return out;
}

// Calls `consume` with successive pieces of `path`, a regular file opened without following a
// final link; false when it is anything else or cannot be read to its end.
template <typename Consume>
bool readPieces(const fs::path& path, Consume&& consume) {
  platform::RegularFile file(path, platform::FinalLink::kRefuse);
  if (!file.isOpen()) return false;
  // One 1 MiB buffer per thread is reused across calls, so hashing many files does not allocate
  // each time and concurrent checks do not share a buffer.
  static thread_local std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = file.read(buffer.data(), buffer.size());
    // A negative count is a read error and zero is the end of the file; a false from consume also
    // ends the read as a failure.
    if (n < 0) return false;
    if (n == 0) return true;
    if (!consume(reinterpret_cast<const unsigned char*>(buffer.data()), static_cast<size_t>(n))) {
      return false;
    }
  }
}

// The content of a regular file of at most `limit` bytes.
std::optional<std::string> readSmall(const fs::path& path, size_t limit) {
  std::string content;
  bool ok = readPieces(path, [&](const unsigned char* data, size_t n) {
    // Stops as soon as the total would pass the limit, so an over-long file fails instead of being
    // cut short. For example, with a limit of 32, a 33-byte team.pub gives nothing.
    if (content.size() + n > limit) return false;
    content.append(reinterpret_cast<const char*>(data), n);
    return true;
  });
  if (!ok) return std::nullopt;
  return content;
}

std::optional<std::string> fileDigest(const fs::path& path) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  // This consumer never refuses, so a failure can come only from opening or reading the file.
  bool ok = readPieces(path, [&](const unsigned char* data, size_t n) {
    crypto_hash_sha256_update(&state, data, n);
    return true;
  });
  if (!ok) return std::nullopt;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return hex(digest, sizeof digest);
}

// Matches the folder itself or a path below it, but not a sibling with the same prefix:
// "Contents/_CodeSignatureX" is outside.
bool inSignatureFolder(std::string_view relative) {
  const std::string_view folder = kSignatureFolder;
  return relative.starts_with(folder) &&
         (relative.size() == folder.size() || relative[folder.size()] == '/');
}

// Rejects an empty path, a leading slash or a NUL byte. It then splits the path at each slash and
// rejects any empty, "." or ".." part, so "Contents//x" and "Contents/x/" fail.
bool validRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) {
    return false;
  }
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    // When no slash remains, slash - start is huge and substr takes the rest of the path as the
    // last part.
    std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

struct BundleTree {
  std::vector<std::string> files;      // outside the signature folder, byte-sorted
  std::vector<std::string> signature;  // names inside it, byte-sorted
};

// Walks the bundle without following links. Nothing, with the reason, when the bundle is not a
// folder, holds a link or a special file, or cannot be read.
std::optional<BundleTree> walk(const fs::path& bundle, std::string* problem) {
  auto fail = [&](std::string why) -> std::optional<BundleTree> {
    if (problem != nullptr) *problem = std::move(why);
    return std::nullopt;
  };
  std::error_code error;
  // symlink_status does not follow links, so a bundle path that is itself a symbolic link is
  // refused here.
  if (!fs::is_directory(fs::symlink_status(bundle, error))) {
    return fail(bundle.string() + ": non è una cartella");
  }
  BundleTree tree;
  // With directory_options::none, a link to a folder is not entered; it is reported as a link
  // below.
  fs::recursive_directory_iterator it(bundle, fs::directory_options::none, error);
  for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    // Folders are skipped without being recorded, so an empty folder is neither signed nor
    // checked.
    if (fs::is_directory(status)) continue;
    std::string relative = path.lexically_relative(bundle).generic_string();
    if (fs::is_symlink(status)) return fail(relative + ": collegamento simbolico");
    if (!fs::is_regular_file(status)) return fail(relative + ": file speciale");
    if (inSignatureFolder(relative)) {
      // Keeps the name after "Contents/_CodeSignature/", for example "manifest.sig".
      tree.signature.push_back(relative.substr(std::string_view(kSignatureFolder).size() + 1));
    } else {
      tree.files.push_back(std::move(relative));
    }
  }
  // An error from the iterator, from increment or from symlink_status ends the loop, and the walk
  // then fails with the error's message.
  if (error) return fail(bundle.string() + ": " + error.message());
  // std::string sorts by byte, which is the order parseManifest demands, so both lists can be
  // compared with the manifest index by index.
  std::sort(tree.files.begin(), tree.files.end());
  std::sort(tree.signature.begin(), tree.signature.end());
  return tree;
}

}  // namespace

std::array<unsigned char, 32> SigningKey::publicKey() const {
  std::array<unsigned char, 32> out{};
  // libsodium's 64-byte secret key already contains the public key, and this extracts it.
  crypto_sign_ed25519_sk_to_pk(out.data(), secret.data());
  return out;
}

std::optional<SigningKey> newSigningKey() {
  if (!sodiumReady()) return std::nullopt;
  SigningKey key;
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  // The public key is also stored in key.secret, so the separate copy is not kept.
  crypto_sign_keypair(publicKey, key.secret.data());
  return key;
}

std::optional<SigningKey> readSigningKey(const fs::path& file) {
  auto bytes = readSmall(file, 64);
  // The read limit refuses a longer file and the size check refuses a shorter one, so only exactly
  // 64 bytes are accepted.
  if (!bytes || bytes->size() != 64) return std::nullopt;
  SigningKey key;
  std::copy(bytes->begin(), bytes->end(), key.secret.begin());
  // Wipes the read copy of the secret once it has been copied into the key.
  sodium_memzero(bytes->data(), bytes->size());
  return key;
}

bool writeSigningKey(const fs::path& file, const SigningKey& key) {
  std::error_code error;
  // Refuses any existing entry, including a dangling link, because symlink_status does not follow
  // it.
  if (fs::exists(fs::symlink_status(file, error))) return false;
  return platform::writeFileAtomically(
      file, std::string_view(reinterpret_cast<const char*>(key.secret.data()), key.secret.size()),
      0600);
}

std::string teamOf(const std::array<unsigned char, 32>& publicKey) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, publicKey.data(), publicKey.size());
  // Hex of the first 8 digest bytes gives the 16-digit team.
  return hex(digest, 8);
}

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return hex(digest, sizeof digest);
}

std::optional<std::vector<ManifestEntry>> parseManifest(std::string_view text) {
  std::vector<ManifestEntry> entries;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    // A final line without a line feed fails the whole manifest, while an empty text gives an
    // empty list.
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // A line needs 64 digits, two spaces and at least one path byte, so any line of 66 bytes or
    // fewer fails.
    if (line.size() <= kDigestHexLength + 2 || line.substr(kDigestHexLength, 2) != "  ") {
      return std::nullopt;
    }
    std::string_view digest = line.substr(0, kDigestHexLength);
    if (!std::all_of(digest.begin(), digest.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })) {
      return std::nullopt;
    }
    std::string_view path = line.substr(kDigestHexLength + 2);
    if (!validRelativePath(path) || inSignatureFolder(path)) return std::nullopt;
    // Each path must be strictly greater than the one before, which refuses both disorder and
    // repeats.
    if (!entries.empty() && !(entries.back().path < path)) return std::nullopt;
    entries.push_back({std::string(digest), std::string(path)});
  }
  return entries;
}

std::string manifestText(const std::vector<ManifestEntry>& entries) {
  std::string text;
  for (const ManifestEntry& e : entries) text += e.digest + "  " + e.path + "\n";
  return text;
}

bool signBundle(const fs::path& bundle, const SigningKey& key, std::string* problem) {
  auto fail = [&](std::string why) {
    if (problem != nullptr) *problem = std::move(why);
    return false;
  };
  if (!sodiumReady()) return fail("libsodium non parte");
  auto tree = walk(bundle, problem);
  if (!tree) return false;
  // Only the three signature files may already be present; they are overwritten below and are
  // never listed, because walk keeps them apart.
  for (const std::string& name : tree->signature) {
    if (name != kTeamFile && name != kManifestFile && name != kSignatureFile) {
      return fail(std::string(kSignatureFolder) + "/" + name + ": file inatteso");
    }
  }
  std::vector<ManifestEntry> entries;
  // tree->files is already sorted, so the entries come out in the order manifestText requires.
  for (const std::string& file : tree->files) {
    auto digest = fileDigest(bundle / file);
    if (!digest) return fail(file + ": non leggibile");
    entries.push_back({*digest, file});
  }
  const std::string manifest = manifestText(entries);
  unsigned char signature[crypto_sign_BYTES];
  // The signature covers only the manifest text; the files are tied to it through their digests.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(manifest.data()),
                       manifest.size(), key.secret.data());
  const auto publicKey = key.publicKey();
  const fs::path folder = bundle / kSignatureFolder;
  auto bytes = [](const auto* data, size_t n) {
    return std::string_view(reinterpret_cast<const char*>(data), n);
  };
  if (!platform::writeFileAtomically(folder / kManifestFile, manifest) ||
      !platform::writeFileAtomically(folder / kTeamFile,
                                     bytes(publicKey.data(), publicKey.size())) ||
      !platform::writeFileAtomically(folder / kSignatureFile, bytes(signature, sizeof signature))) {
    return fail(folder.string() + ": firma non scritta");
  }
  return true;
}

std::optional<std::string> signingTeam(const fs::path& bundle) {
  if (!sodiumReady()) return std::nullopt;
  const fs::path folder = bundle / kSignatureFolder;
  // Each read is capped at its expected size, and the size checks below refuse a short file, so a
  // wrongly sized key or signature is refused.
  auto publicKey = readSmall(folder / kTeamFile, crypto_sign_PUBLICKEYBYTES);
  auto signature = readSmall(folder / kSignatureFile, crypto_sign_BYTES);
  auto manifest = readSmall(folder / kManifestFile, kMaxManifestBytes);
  if (!publicKey || publicKey->size() != crypto_sign_PUBLICKEYBYTES || !signature ||
      signature->size() != crypto_sign_BYTES || !manifest) {
    return std::nullopt;
  }
  auto bytes = [](const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
  };
  // The signature is verified before parsing, so a manifest that is not signed is never
  // interpreted.
  if (crypto_sign_verify_detached(bytes(*signature), bytes(*manifest), manifest->size(),
                                  bytes(*publicKey)) != 0) {
    return std::nullopt;
  }
  auto entries = parseManifest(*manifest);
  if (!entries) return std::nullopt;
  auto tree = walk(bundle, nullptr);
  if (!tree || tree->files.size() != entries->size() ||
      tree->signature != std::vector<std::string>{kManifestFile, kSignatureFile, kTeamFile}) {
    return std::nullopt;
  }
  // Both lists are sorted and equally long, so a match at every index means the files on disk are
  // exactly the manifest's paths.
  for (size_t i = 0; i < entries->size(); ++i) {
    if (tree->files[i] != (*entries)[i].path) return std::nullopt;
  }
  for (const ManifestEntry& entry : *entries) {
    auto digest = fileDigest(bundle / entry.path);
    // A file that cannot be read, or whose digest differs, ends the check at once with nothing.
    if (!digest || *digest != entry.digest) return std::nullopt;
  }
  std::array<unsigned char, 32> key{};
  std::copy(publicKey->begin(), publicKey->end(), key.begin());
  return teamOf(key);
}

}  // namespace zirta
