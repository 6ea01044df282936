/*
 * Writes a shell script named after the tool, whose answers live in files beside it. Each call's
 * arguments, joined by "|", are appended to <name>.calls and then looked up in <name>.answers, a
 * tab-separated table of argument list, kind and value. An "out" answer prints a file stored
 * apart, and "hang" replaces the script with sleep. A "fail" answer, or an argument list with no
 * answer, exits 1. answer, fail and hang only append lines to the table, and the script reads it
 * afresh on every call.
 */
#include "testing/fake_tool.h"

#include <fstream>

namespace zirta::testing {

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string joined(const std::vector<std::string>& args) {
  std::string line;
  // {"pr", "list"} becomes "pr|list", the same form the script builds from its own arguments, so
  // table lines compare equal to calls.
  for (size_t i = 0; i < args.size(); ++i) line += (i > 0 ? "|" : "") + args[i];
  return line;
}

}  // namespace

FakeTool::FakeTool(fs::path folder, const std::string& name)
    : folder_(std::move(folder)), name_(name) {
  fs::create_directories(folder_);
  // Answers are lines "ARGS<TAB>KIND<TAB>VALUE"; the last line for an argument list wins.
  std::ofstream(folder_ / name_)
      << "#!/bin/sh\n"
      << "dir=" << quoted(folder_.string()) << "\n"
      << "tool=" << quoted(name_) << "\n"
      << "line=\"$1\"; n=0; for a in \"$@\"; do n=$((n+1)); [ $n -gt 1 ] && line=\"$line|$a\"; "
         "done\n"
      << "printf '%s\\n' \"$line\" >> \"$dir/$tool.calls\"\n"
      << "entry=$(awk -F '\\t' -v l=\"$line\" '$1 == l { e = $0 } END { print e }' "
         "\"$dir/$tool.answers\" 2>/dev/null)\n"
      << "[ -z \"$entry\" ] && exit 1\n"
      << "kind=$(printf '%s' \"$entry\" | cut -f2); value=$(printf '%s' \"$entry\" | cut -f3)\n"
      << "case \"$kind\" in\n"
      << "  out) cat \"$dir/$tool.out-$value\"; exit 0 ;;\n"
      << "  hang) exec sleep \"$value\" ;;\n"
      << "esac\n"
      << "exit 1\n";
  fs::permissions(folder_ / name_, fs::perms::owner_all, fs::perm_options::add);
}

std::string FakeTool::path() const { return (folder_ / name_).string(); }

std::vector<std::string> FakeTool::calls() const {
  std::vector<std::string> lines;
  std::ifstream in(folder_ / (name_ + ".calls"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void FakeTool::answer(const std::vector<std::string>& args, const std::string& output) {
  // Each answer gets its own numbered output file. The output may therefore hold tabs and newlines
  // that a table line could not, and an earlier answer's file stays intact.
  std::string id = std::to_string(++answers_);
  std::ofstream(folder_ / (name_ + ".out-" + id), std::ios::binary) << output;
  add(args, "out", id);
}

void FakeTool::fail(const std::vector<std::string>& args) { add(args, "fail", "1"); }

void FakeTool::hang(const std::vector<std::string>& args, int seconds) {
  add(args, "hang", std::to_string(seconds));
}

void FakeTool::add(const std::vector<std::string>& args, const std::string& kind,
                   const std::string& value) {
  std::ofstream(folder_ / (name_ + ".answers"), std::ios::app)
      << joined(args) << "\t" << kind << "\t" << value << "\n";
}

}  // namespace zirta::testing
