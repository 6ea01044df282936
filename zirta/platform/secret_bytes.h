// Bytes of a secret (a database key, a keyring password) held only in memory: one buffer of a
// fixed size, allocated once, never copied, and overwritten with zeros when it is destroyed or
// moved from, so no copy of the secret is left behind in freed memory. Header-only, so that the
// modules, which link nothing of the program's library, share it. Thread-compatible.
#pragma once

#include <string.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace zirta::platform {

class SecretBytes {
 public:
  SecretBytes() = default;
  // A buffer of `size` zero bytes, to be filled in place.
  explicit SecretBytes(size_t size) : bytes_(new unsigned char[size]()), size_(size) {}
  SecretBytes(const void* data, size_t size) : SecretBytes(size) {
    if (size > 0) memcpy(bytes_.get(), data, size);
  }
  SecretBytes(SecretBytes&& other) noexcept
      : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      wipe();
      bytes_ = std::move(other.bytes_);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { wipe(); }

  unsigned char* data() { return bytes_.get(); }
  const unsigned char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const unsigned char> bytes() const { return {bytes_.get(), size_}; }
  std::string_view text() const { return {reinterpret_cast<const char*>(bytes_.get()), size_}; }

  // Keeps only the first `size` bytes (the rest zeroed); never grows.
  void shrink(size_t size) {
    if (size >= size_) return;
    explicit_bzero(bytes_.get() + size, size_ - size);
    size_ = size;
  }

 private:
  void wipe() {
    if (bytes_) explicit_bzero(bytes_.get(), size_);
    bytes_.reset();
    size_ = 0;
  }

  std::unique_ptr<unsigned char[]> bytes_;
  size_t size_ = 0;
};

}  // namespace zirta::platform
