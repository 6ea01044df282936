/*
 * Writes a shell script that stands in for the shortcuts tool and keeps all its state in files in
 * the test's folder. Each call is appended to "calls", and "list" prints the "list" file. "sign"
 * or "run" exits 1 while a "sign-fails" or "run-fails" file exists. The methods only read and
 * write those files, so a test can change the answers between runs without rewriting the script.
 */
#include "testing/fake_shortcuts.h"

#include <fstream>
#include <sstream>

namespace zirta::testing {

namespace fs = std::filesystem;

namespace {

// Single-quotes the path for the shell, turning each quote inside into '\'', so a/b'c becomes
// 'a/b'\''c'.
std::string quoted(const fs::path& path) {
  std::string out = "'";
  for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

FakeShortcuts::FakeShortcuts(fs::path folder) : folder_(std::move(folder)) {
  fs::create_directories(folder_);
  const std::string dir = quoted(folder_);
  std::ofstream(folder_ / "shortcuts")
      << "#!/bin/sh\n"
      << "dir=" << dir << "\n"
      << "line=\"$1\"; n=0; for a in \"$@\"; do n=$((n+1)); [ $n -gt 1 ] && line=\"$line|$a\"; "
         "done\n"
      << "printf '%s\\n' \"$line\" >> \"$dir/calls\"\n"
      << "case \"$line\" in\n"
      << "  list) [ -f \"$dir/list\" ] && cat \"$dir/list\"; exit 0 ;;\n"
      << "  sign*) [ -f \"$dir/sign-fails\" ] && exit 1; cp \"$5\" \"$7\"; exit $? ;;\n"
      << "  run*) [ -f \"$dir/run-fails\" ] && exit 1; exit 0 ;;\n"
      << "esac\n"
      << "exit 2\n";
  fs::permissions(folder_ / "shortcuts", fs::perms::owner_all, fs::perm_options::add);
}

std::string FakeShortcuts::path() const { return (folder_ / "shortcuts").string(); }

std::vector<std::string> FakeShortcuts::calls() const {
  std::vector<std::string> lines;
  std::ifstream in(folder_ / "calls");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> FakeShortcuts::calls(const std::string& command) const {
  std::vector<std::string> matching;
  for (const std::string& call : calls()) {
    // A prefix match on the command plus "|": "run" takes "run" and "run|X" but not "runner|X".
    if (call == command || call.rfind(command + "|", 0) == 0) matching.push_back(call);
  }
  return matching;
}

void FakeShortcuts::setList(const std::string& output) const {
  std::ofstream(folder_ / "list", std::ios::binary) << output;
}

void FakeShortcuts::failRuns(bool fail) const { flag("run-fails", fail); }
void FakeShortcuts::failSigning(bool fail) const { flag("sign-fails", fail); }

// The file's presence is the switch. Removing it passes an error code, so turning off a flag that
// is already off raises no error.
void FakeShortcuts::flag(const std::string& name, bool on) const {
  if (on) {
    std::ofstream(folder_ / name) << "1\n";
  } else {
    std::error_code ec;
    fs::remove(folder_ / name, ec);
  }
}

}  // namespace zirta::testing
