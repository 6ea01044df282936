// A variable of this process's environment set for one scope, for tests. Use on one thread.
#pragma once

#include <optional>
#include <string>

namespace zirta::testing {

// Sets (or, with nothing, removes) the variable `name` until the end of the scope, then puts back
// what was there.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace zirta::testing
