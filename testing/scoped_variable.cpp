/*
 * Sets or removes one environment variable for an object's lifetime: the constructor records any
 * previous value and the destructor restores it, or removes the variable.
 */
#include "testing/scoped_variable.h"

#include <cstdlib>
#include <utility>

namespace zirta::testing {

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const char* was = std::getenv(name_.c_str())) previous_ = was;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedVariable::~ScopedVariable() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace zirta::testing
