// Feeds arbitrary bytes to the readers of Evolution's summary fields and sources: the thread
// hashes of "part", the address lists of the headers and identities, and the key files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zirta/core/key_file.h"
#include "zirta/sources/evolution.h"
#include "zirta/sources/evolution_accounts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  zirta::threadHashes(bytes);
  zirta::aliasAddresses(bytes);
  zirta::mailboxName(bytes);
  for (const zirta::KeyFileGroup& group : zirta::parseKeyFile(bytes)) group.get("Address");
  return 0;
}
