// Handing a few bytes to a local service over its Unix stream socket, with one deadline for
// connecting and writing together, so that a service that hangs (accepts and never reads, or
// never accepts) cannot hold the caller. Thread-safe; each call uses a socket of its own.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace zirta::platform {

// The longest path a Unix socket address holds, without its terminating zero.
inline constexpr size_t kMaxSocketPath = 103;

// Connects to the socket at `path` and writes all of `bytes` before `limit` has passed. A
// listener whose backlog is full refuses at once rather than making the caller wait, so the
// connection is tried again every `retryStep` meanwhile. False when the path is too long for a
// socket address, nothing listens there, or the time runs out; nothing is read back.
bool sendToUnixSocket(const std::filesystem::path& path, std::string_view bytes,
                      std::chrono::milliseconds limit, std::chrono::milliseconds retryStep);

}  // namespace zirta::platform
