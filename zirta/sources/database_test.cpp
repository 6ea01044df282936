// How a database that does not open is told: each kind of failure in its own Italian words,
// after the file name, so the user knows what to do.
#include "zirta/sources/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temp_home.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;

// A real database whose tables spread over many pages.
void writeDatabase(const fs::path& path) {
  fs::create_directories(path.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE t(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                         "i + 1 FROM n WHERE i < 500) INSERT INTO t SELECT randomblob(300) FROM n;"
                         "CREATE TABLE u(y);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

struct Opened {
  bool ok = false;
  StoreState state = StoreState::kFailed;
  std::string problem;
};

Opened openAt(const fs::path& path) {
  Opened o;
  std::vector<std::string> problems;
  o.ok = Database::open(path, problems, &o.state).has_value();
  o.problem = problems.empty() ? "" : problems.front();
  EXPECT_LE(problems.size(), 1u);
  return o;
}

TEST(DatabaseOpening, EachKindOfFailureHasItsOwnWords) {
  testing::TempHome home;
  const fs::path root = home.path();
  const struct {
    const char* name;
    void (*make)(const fs::path& path);
    StoreState state;
    std::string problem;  // after "{file name}: "
  } cases[] = {
      {"a database", writeDatabase, StoreState::kRead, ""},
      {"no folder at all", [](const fs::path&) {}, StoreState::kAbsent,
       "non trovato in " + (root / "no-folder/Library").string()},
      {"a folder without the file",
       [](const fs::path& p) { fs::create_directories(p.parent_path()); }, StoreState::kAbsent,
       "non trovato in " + (root / "empty-folder/Library").string()},
      {"a folder in its place", [](const fs::path& p) { fs::create_directories(p); },
       StoreState::kNotAFile, "non è un file regolare"},
      {"a link to /dev/zero",
       [](const fs::path& p) {
         fs::create_directories(p.parent_path());
         fs::create_symlink("/dev/zero", p);
       },
       StoreState::kNotAFile, "non è un file regolare"},
      {"a file of zeros",
       [](const fs::path& p) {
         fs::create_directories(p.parent_path());
         std::ofstream(p, std::ios::binary) << std::string(8192, '\0');
       },
       StoreState::kNotADatabase, "non è un database"},
      {"a truncated database",
       [](const fs::path& p) {
         writeDatabase(p);
         fs::resize_file(p, fs::file_size(p) / 3);
       },
       StoreState::kDamaged, "danneggiato"},
  };
  const char* folders[] = {"db", "no-folder", "empty-folder", "dir", "zero", "zeros", "cut"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const fs::path path = root / folders[i] / "Library/chat.db";
    cases[i].make(path);
    Opened o = openAt(path);
    EXPECT_EQ(o.ok, cases[i].state == StoreState::kRead);
    EXPECT_EQ(o.state, cases[i].state);
    EXPECT_EQ(o.problem, cases[i].problem.empty() ? "" : "chat.db: " + cases[i].problem);
  }
}

// A file the user may not read. The suite runs as root, whom no permission stops: the opening
// then runs in a child that has become another user.
TEST(DatabaseOpening, AFileWeMayNotReadSaysPermissions) {
  testing::TempHome home;
  const fs::path path = home.path() / "Library/Mail/V10/MailData/Envelope Index";
  writeDatabase(path);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    Opened o = openAt(path);
    EXPECT_EQ(o.state, StoreState::kNoPermission);
    EXPECT_EQ(o.problem, "Envelope Index: non leggibile: permessi");
    return;
  }
  for (fs::path folder = path.parent_path(); folder != home.path().parent_path();
       folder = folder.parent_path()) {
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  }
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    std::vector<std::string> problems;
    StoreState state = StoreState::kRead;
    bool opened = Database::open(path, problems, &state).has_value();
    std::string answer =
        std::to_string(static_cast<int>(state)) + "|" + (problems.empty() ? "" : problems.front());
    ssize_t written = write(pipe[1], answer.data(), answer.size());
    _exit(opened || written < 0 ? 1 : 0);
  }
  close(pipe[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t n; (n = read(pipe[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  close(pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(answer, std::to_string(static_cast<int>(StoreState::kNoPermission)) +
                        "|Envelope Index: non leggibile: permessi");
}

}  // namespace
}  // namespace zirta
