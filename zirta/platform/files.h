// Small file operations every subsystem needs: whole-file reads, atomic replacement and
// modification times. Thread-safe; errors come back as values, never as exceptions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zirta::platform {

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Writes `content` to a temporary file beside `path`, flushes it and renames it over `path`, so
// a reader sees either the old or the new file. Creates missing parent folders. False on failure
// (the old file is then untouched).
bool writeFileAtomically(const std::filesystem::path& path, std::string_view content);

// Modification time in seconds since 1970 (with fraction), or nothing when the file's
// attributes cannot be read.
std::optional<double> modificationTime(const std::filesystem::path& path);

}  // namespace zirta::platform
