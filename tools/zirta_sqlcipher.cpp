// A minimal SQLCipher shell over the same amalgamation as the encrypted-database module, for the
// tests (which make encrypted stores with it, independently of the program's reader) and the
// benchmark (which runs the reader's statements with it as the reference).
//
//   zirta-sqlcipher [--ro] DATABASE INPUT
//
// INPUT's first line is the raw key as 64 hexadecimal digits (so it never appears in an argument
// list or the environment), empty for a plain database; the rest is SQL, run as one script. Rows
// are printed with their values separated by "|", NULL as an empty value. Exit status 1 with
// SQLite's message on failure.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "sqlite3.h"

namespace {

int printRow(void*, int count, char** values, char**) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) std::fputc('|', stdout);
    if (values[i] != nullptr) std::fputs(values[i], stdout);
  }
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool readOnly = argc == 4 && std::string(argv[1]) == "--ro";
  if (argc != 3 && !readOnly) {
    std::fprintf(stderr, "uso: zirta-sqlcipher [--ro] DATABASE FILE (chiave e SQL)\n");
    return 2;
  }
  std::ifstream input(argv[argc - 1], std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "zirta-sqlcipher: %s non leggibile\n", argv[argc - 1]);
    return 1;
  }
  std::string key;
  std::getline(input, key);
  std::string sql((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  std::string literal = "x'" + key + "'";

  sqlite3* db = nullptr;
  std::string uri = std::string("file:") + argv[argc - 2] + (readOnly ? "?mode=ro" : "");
  int flags = SQLITE_OPEN_URI |
              (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  int rc = sqlite3_open_v2(uri.c_str(), &db, flags, nullptr);
  if (rc == SQLITE_OK && !key.empty()) {
    rc = sqlite3_key_v2(db, "main", literal.data(), static_cast<int>(literal.size()));
  }
  char* error = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), printRow, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "zirta-sqlcipher: %s\n", error != nullptr ? error : sqlite3_errmsg(db));
  }
  sqlite3_free(error);
  sqlite3_close_v2(db);
  return rc == SQLITE_OK ? 0 : 1;
}
