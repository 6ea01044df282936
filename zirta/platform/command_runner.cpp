#include "zirta/platform/command_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "zirta/platform/process.h"

namespace zirta::platform {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> run(const std::string& path, const std::vector<std::string>& args,
                               double timeout) {
  if (!isExecutableFile(path)) return std::nullopt;
  ProcessOptions options;
  std::error_code ec;
  options.workingFolder = std::filesystem::temp_directory_path(ec).string();
  if (ec) options.workingFolder = "/tmp";
  options.environment = {{"PATH", kToolPath}, {"NO_COLOR", "1"}};
  options.captureStandardError = false;
  // A stopped tool's output is thrown away, so there is nothing to wait for.
  options.awaitOutputAfterTimeout = false;

  ProcessResult result = runProcess(path, args, timeout, options);
  // Output past the limit is thrown away, so what is left is not the tool's answer.
  if (!result.started || result.timedOut || result.status != 0 || result.outputCut) {
    return std::nullopt;
  }
  // Something the tool left behind kept its output open: what arrived may be incomplete.
  if (result.outputHeldOpen) return std::string();
  return std::move(result.out);
}

std::optional<std::string> firstExisting(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    if (isExecutableFile(path)) return path;
  }
  return std::nullopt;
}

const std::optional<std::string>& ghPath() {
  static const std::optional<std::string> path =
      firstExisting({"/opt/homebrew/bin/gh", "/usr/local/bin/gh", "/usr/bin/gh"});
  return path;
}

const std::optional<std::string>& vercelPath() {
  static const std::optional<std::string> path =
      firstExisting({"/usr/local/bin/vercel", "/opt/homebrew/bin/vercel", "/usr/bin/vercel"});
  return path;
}

}  // namespace zirta::platform
