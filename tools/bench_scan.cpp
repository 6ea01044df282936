// The scan benchmark. Builds (once, into a cache folder) the large home with the real schemas
// (testing/generated_home.h: 300 000 Messages, 500 000 WhatsApp messages, 150 000 mails, 20 000
// calls). Then, in the same run, it times `zirta --json` on that home against the `sqlite3` shell
// executing the plain reference statements of the sources (testing/reference_statements.h,
// recorded from a scan made in this process with them), and prints the median wall-time ratio
// and the scan's peak resident memory. Before that it prints, for each kind of statement, its
// time in this process with the reference statements and with the scan's own.
//
//   zirta-bench-scan ZIRTA_EXECUTABLE [CACHE_FOLDER] [RUNS]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/generated_home.h"
#include "testing/measure.h"
#include "testing/reference_statements.h"
#include "zirta/core/settings.h"
#include "zirta/scan/scan.h"

namespace {

using namespace zirta;
using namespace zirta::testing;

using Hook = void (*)(sqlite3*);

// Calls `hook` on every connection opened while `body` runs.
template <typename Body>
void withEveryConnection(Hook hook, Body body) {
  static Hook current;
  current = hook;
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(+[](sqlite3* db, char**, const void*) {
    current(db);
    return SQLITE_OK;
  }));
  body();
  sqlite3_reset_auto_extension();
}

// The script of every statement a scan with `statements` runs, for the sqlite3 shell, which
// opens each database read-only before its statements. The sources are read at once: each
// database's statements are kept apart, in their order, and the databases follow each other.
std::string recordScan(const std::filesystem::path& home, const SourceStatements& statements) {
  static std::mutex lock;
  static std::vector<std::pair<std::string, std::string>> perDb;
  perDb.clear();
  withEveryConnection(
      [](sqlite3* db) {
        sqlite3_trace_v2(
            db, SQLITE_TRACE_STMT,
            [](unsigned, void*, void* p, void*) {
              auto* stmt = static_cast<sqlite3_stmt*>(p);
              const char* file = sqlite3_db_filename(sqlite3_db_handle(stmt), "main");
              char* sql = sqlite3_expanded_sql(stmt);
              if (file != nullptr && sql != nullptr &&
                  std::string(sql).find("sqlite_master") == std::string::npos) {
                std::lock_guard hold(lock);
                auto it = std::find_if(perDb.begin(), perDb.end(),
                                       [&](const auto& entry) { return entry.first == file; });
                if (it == perDb.end()) it = perDb.insert(perDb.end(), {file, ""});
                it->second += std::string(sql) + ";\n";
              }
              sqlite3_free(sql);
              return 0;
            },
            nullptr);
      },
      [&] {
        Scan result = scan(Settings(), ScanContext(home), statements);
        std::printf("la scansione con le istruzioni di riferimento trova %zu debiti, %lld chiuse\n",
                    result.debts.size(), static_cast<long long>(result.closed));
      });
  std::string script;
  for (const auto& [file, sql] : perDb) script += ".open --readonly '" + file + "'\n" + sql;
  return script;
}

// The statements of a set by name, each known by its text up to its first place.
std::vector<std::pair<std::string, std::string>> kinds(const SourceStatements& s) {
  std::vector<std::pair<std::string, std::string>> out = {
      {"Messaggi", std::string(s.messages)},
      {"WhatsApp chat", std::string(s.whatsappChats)},
      {"WhatsApp messaggi", std::string(s.whatsappMessages)},
      {"WhatsApp gruppi", std::string(s.whatsappGroups)},
      {"Mail conversazioni", std::string(s.mailThreads)},
      {"Mail conteggio", std::string(s.mailCount)},
      {"Mail ultima", std::string(s.mailLatest)},
      {"Chiamate", std::string(s.calls)}};
  for (auto& [name, text] : out) text = text.substr(0, std::min<size_t>(text.find('{'), 80));
  return out;
}

// Milliseconds spent in each kind of statement during one scan with `statements` (from the
// first step to the end, reading the rows included).
std::map<std::string, double> profileScan(const std::filesystem::path& home,
                                          const SourceStatements& statements) {
  static std::mutex lock;
  static std::map<std::string, double>* times;
  static std::vector<std::pair<std::string, std::string>>* known;
  std::map<std::string, double> out;
  auto prefixes = kinds(statements);
  times = &out;
  known = &prefixes;
  withEveryConnection(
      [](sqlite3* db) {
        sqlite3_trace_v2(
            db, SQLITE_TRACE_PROFILE,
            [](unsigned, void*, void* p, void* x) {
              const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
              std::lock_guard hold(lock);
              for (const auto& [name, prefix] : *known) {
                if (sql.starts_with(prefix)) {
                  (*times)[name] += static_cast<double>(*static_cast<int64_t*>(x)) / 1e6;
                  break;
                }
              }
              return 0;
            },
            nullptr);
      },
      [&] { scan(Settings(), ScanContext(home), statements); });
  return out;
}

void printStatementTimes(const std::filesystem::path& home) {
  constexpr int kRounds = 3;
  std::map<std::string, std::vector<double>> reference, own;
  for (int i = 0; i < kRounds; ++i) {
    for (const auto& [name, ms] : profileScan(home, referenceStatements())) {
      reference[name].push_back(ms);
    }
    for (const auto& [name, ms] : profileScan(home, scanStatements())) own[name].push_back(ms);
  }
  std::printf("istruzione: riferimento → scansione (ms, mediana di %d in questo processo)\n",
              kRounds);
  for (const auto& [name, ignored] : kinds(referenceStatements())) {
    const double r = reference.contains(name) ? median(reference[name]) : 0;
    const double s = own.contains(name) ? median(own[name]) : 0;
    std::printf("  %-20s %8.1f → %8.1f\n", name.c_str(), r, s);
  }
}

// Times the runs. Called in a fresh process image: a child's peak memory counts the memory of
// the process that started it, so the measuring process must stay small.
int measure(const std::string& zirta, const std::filesystem::path& folder, int runs) {
  const std::filesystem::path scriptPath = folder / "statements.sql";
  std::vector<double> scanTimes, sqlTimes;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    Measure z = runOnce({zirta, "--json"}, folder, "");
    Measure q = runOnce({"sqlite3", "-batch"}, folder, scriptPath);
    scanTimes.push_back(z.seconds);
    sqlTimes.push_back(q.seconds);
    peak = std::max(peak, z.peakKB);
  }
  const double zs = median(scanTimes), qs = median(sqlTimes);
  std::printf("zirta --json: %.1f ms (mediana di %d)\n", zs * 1000, runs);
  std::printf("sqlite3 con le istruzioni di riferimento: %.1f ms\n", qs * 1000);
  std::printf("rapporto: %.2f (obiettivo: al massimo 0.6)\n", zs / qs);
  std::printf("memoria massima di zirta --json: %.1f MB (obiettivo: meno di 64)\n", peak / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--misura") {
    return measure(argv[2], argv[3], std::atoi(argv[4]));
  }
  if (argc < 2) {
    std::fprintf(stderr, "uso: zirta-bench-scan ESEGUIBILE [CARTELLA] [VOLTE]\n");
    return 2;
  }
  const std::string zirta = argv[1];
  const std::filesystem::path folder =
      argc > 2 ? std::filesystem::path(argv[2])
               : std::filesystem::temp_directory_path() / "zirta-bench-home";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;

  ensureLargeHome(folder, nowSeconds());
  std::ofstream(folder / "statements.sql") << recordScan(folder, referenceStatements());
  printStatementTimes(folder);
  std::fflush(stdout);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string runsText = std::to_string(runs);
  execl(self.c_str(), self.c_str(), "--misura", zirta.c_str(), folder.c_str(), runsText.c_str(),
        static_cast<char*>(nullptr));
  std::perror("exec");
  return 1;
}
