#include "zirta/platform/clipboard.h"

#include <mutex>

namespace zirta::platform {

namespace {

std::mutex& writerLock() {
  static std::mutex lock;
  return lock;
}

ClipboardWriter& installedWriter() {
  static ClipboardWriter writer;
  return writer;
}

}  // namespace

void setClipboardWriter(ClipboardWriter writer) {
  std::lock_guard guard(writerLock());
  installedWriter() = std::move(writer);
}

bool putOnClipboard(const std::string& text) {
  ClipboardWriter writer;
  {
    std::lock_guard guard(writerLock());
    writer = installedWriter();
  }
  return writer && writer(text);
}

}  // namespace zirta::platform
