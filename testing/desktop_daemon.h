// Real desktop daemons for one test (notification servers, settings daemons), started on the
// test's private bus with the environment the test gives, each in a process group of its own that
// is stopped with the object. Use on one thread.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace zirta::testing {

class DesktopDaemon {
 public:
  // Starts `argv` (argv[0] an absolute path) with this process's environment plus `env`, its
  // output discarded. Check started().
  DesktopDaemon(const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& env);
  ~DesktopDaemon();
  DesktopDaemon(const DesktopDaemon&) = delete;
  DesktopDaemon& operator=(const DesktopDaemon&) = delete;

  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Waits up to `seconds` until some connection owns `name` on the bus at `address`.
bool waitForOwner(const std::string& address, const std::string& name, double seconds = 10);

}  // namespace zirta::testing
