// Helpers shared by tests and benchmarks: a temporary home folder that disappears with its
// owner, and a way to run the real executable on such a home and capture what it prints.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zirta::testing {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file under the home, creating its folders.
  void write(const std::filesystem::path& relative, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int status = -1;
  std::string out;
  // The program was still running after the limit and was killed; `status` is then 128 + 9.
  bool stopped = false;
};

// Runs `executable` with `args`, HOME set to `home` (and XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_CACHE_HOME unset, so every place is under it) and the extra environment, and collects
// standard output (standard error passes through). A program still running after
// `limitSeconds` is killed, so a run that hangs fails its test instead of stalling the suite.
RunResult runProgram(const std::string& executable, const std::vector<std::string>& args,
                     const std::filesystem::path& home,
                     const std::map<std::string, std::string>& env = {}, double limitSeconds = 120);

// The reference fixtures beside the project: $ZIRTA_FIXTURES_DIR when set, else the folder the
// build was configured with.
std::filesystem::path fixturesDir();

// The `zirta` executable of this build.
std::string zirtaExe();

// The application bundle this build assembled ("Orlea Zirta.app" in the build folder).
std::filesystem::path builtBundle();

}  // namespace zirta::testing
