// Constellations: the user's projects under the Documents folder and the outside services each
// one uses, guessed from files on disk alone (hosting configuration files, the Git remote, the
// dependencies of package.json files, the names of variables in .env files). A project with at
// least two services is a constellation. The list is cached for six hours in
// "costellazioni.json" of our cache folder (~/.cache/orlea-zirta); the user hides constellations through
// the preference "costellazioniNascoste". Files on a cloud file system are never read, files are
// read only when regular and small, and the values of .env files never leave one zeroed buffer.
// Thread-safe: the functions share no state; the cache file is replaced atomically.
#pragma once

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zirta {

struct Constellation {
  std::string name;                   // the folder's name
  std::string path;                   // the folder's full path
  std::vector<std::string> services;  // service identifiers, sorted ascending
  bool operator==(const Constellation&) const = default;
};

// One row of the marker table: the service is recognised when any of its texts occurs in a
// project's dependency-and-variable text.
struct Marker {
  std::string_view id;
  std::vector<std::string_view> texts;
};

// The 23 markers, in the order they are tested.
extern const std::array<Marker, 23> markers;

// The environment files whose variable names are read, in order.
extern const std::array<std::string_view, 4> kEnvironmentFiles;

// The cache stays fresh this many seconds.
inline constexpr double kConstellationsCacheSeconds = 21600;

// Files of this many bytes or more are never read.
inline constexpr size_t kSmallFileLimit = 400000;

// The constellations among the entries of `home`'s Documents folder, in ascending byte order of
// their names: folders that are not hidden, not on a cloud file system and not linked Git work
// trees (a `.git` that is a file), with two or more services. Empty when the folder cannot be
// read.
std::vector<Constellation> constellations(const std::filesystem::path& home);
std::vector<Constellation> constellations();

// The service identifiers of one folder, sorted ascending; empty when nothing is recognised.
std::vector<std::string> scanProject(const std::filesystem::path& path);

// The constellations as objects with "nome", "percorso", "servizi" and "nascosta" (the name is
// in "costellazioniNascoste"). Taken from the cache when it is fresh (written less than six hours
// before `now`, never after it) and `force` is false; otherwise scanned anew and written to the
// cache, without "nascosta" (a failed write is ignored). A malformed cache is scanned anew.
nlohmann::json constellationsJSON(const std::filesystem::path& home, bool force, double now);
nlohmann::json constellationsJSON(bool force);

// The objects of a cache file's text when it was written less than six hours before `now` (never
// after it) and is well formed: an object whose "t" is a number and whose "c" is an array of
// objects. Nothing otherwise.
std::optional<nlohmann::json> constellationsFromCache(std::string_view text, double now);

// The union of the services of the constellations the user has not hidden, from
// constellationsJSON(force: false): what the stars show for the user's projects.
std::set<std::string> projectServices(const std::filesystem::path& home, double now);

// The text of a small local file: a regular file (a symbolic link to one is followed), not on a
// cloud file system, under 400000 bytes and valid UTF-8. Nothing otherwise; never blocks on a
// named pipe nor reads a device.
std::optional<std::string> readSmall(const std::filesystem::path& path);

// The lower-cased names of the variables an environment file defines: for each line holding "=",
// the text before the first "=", trimmed of spaces and tabs. Empty when the file is missing, not
// regular or on a cloud file system. The file is read into one fixed buffer that is zeroed after
// each line and at the end; no value is ever copied elsewhere. A line whose name is longer than
// the buffer gives nothing.
std::vector<std::string> envNames(const std::filesystem::path& path);

// The lower-cased variable names of environment-file text, read through the same fixed buffer
// as envNames; for fuzzing and tests of the line reader.
std::vector<std::string> envNamesOfText(std::string_view text);

// The dependency names of a package.json text: the keys of "dependencies", then those of
// "devDependencies"; empty when the text is not a JSON object. Members that are not objects give
// nothing.
std::vector<std::string> dependencyNames(std::string_view packageJSON);

// "github", "gitlab" and "bitbucket" for the hosts a Git configuration text mentions.
std::vector<std::string> gitHosts(std::string_view gitConfig);

}  // namespace zirta
