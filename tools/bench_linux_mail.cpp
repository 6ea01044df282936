// The Linux mail stores' benchmark. Builds (once, into a cache folder) one home per store, each
// holding a generated store of 150 000 mails with the real schema (testing/thunderbird_profile.h,
// testing/evolution_account.h)
// and nothing else to read. Then, in the same run, for each store it times `zirta --json` on its
// home against the `sqlite3` shell executing the plain reference statements of that store
// (testing/reference_statements.h, recorded from a scan made in this process with them), and
// prints the median wall-time ratio.
//
//   zirta-bench-linux-mail ZIRTA_EXECUTABLE [CACHE_FOLDER] [RUNS]
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "testing/evolution_account.h"
#include "testing/measure.h"
#include "testing/reference_statements.h"
#include "testing/thunderbird_profile.h"
#include "zirta/core/clock.h"
#include "zirta/core/settings.h"
#include "zirta/scan/scan.h"

namespace {

using namespace zirta;
using namespace zirta::testing;

constexpr int kMails = 150000;
constexpr const char* kOnlyMail =
    R"({"messages": false, "whatsapp": false, "groups": false, "calls": false})";

struct StoreHome {
  const char* name;
  const char* folder;
  void (*build)(const std::filesystem::path& home, double now);
};

const StoreHome kHomes[] = {
    {"Thunderbird", "thunderbird",
     [](const std::filesystem::path& home, double now) {
       ThunderbirdProfile profile(home);
       addGeneratedThunderbird(profile, 1, now, kMails, 400);
     }},
    {"Evolution", "evolution",
     [](const std::filesystem::path& home, double now) {
       EvolutionMailAccount account(home, "1700000000.1@orlea",
                                    EvolutionMailAccount::Layout::kMessagesTables);
       addGeneratedEvolution(account, 1, now, kMails, 400);
     }},
};

// Makes the home when it is missing or older than half a day (its unread mail is dated from the
// day it was made).
void ensureHome(const StoreHome& store, const std::filesystem::path& home, double now) {
  const std::filesystem::path stamp = home / "fatta";
  std::ifstream in(stamp);
  double made = 0;
  if (in >> made && now - made < 43200) return;
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / ".config/orlea-zirta");
  std::ofstream(home / ".config/orlea-zirta/preferences.json") << kOnlyMail;
  std::printf("costruisco %s (%d email)...\n", store.name, kMails);
  std::fflush(stdout);
  store.build(home, now);
  std::ofstream(stamp) << static_cast<long long>(now);
}

// The script of every statement a scan of `home` with the reference statements runs, for the
// sqlite3 shell, which opens each database read-only before its statements.
std::string recordScan(const std::filesystem::path& home) {
  static std::string* script;
  static std::string* lastFile;
  std::string out, last;
  script = &out;
  lastFile = &last;
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(+[](sqlite3* db, char**, const void*) {
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void*, void* p, void*) {
          auto* stmt = static_cast<sqlite3_stmt*>(p);
          const char* file = sqlite3_db_filename(sqlite3_db_handle(stmt), "main");
          char* sql = sqlite3_expanded_sql(stmt);
          if (file != nullptr && sql != nullptr &&
              std::string(sql).find("sqlite_master") == std::string::npos) {
            if (*lastFile != file) *script += ".open --readonly '" + std::string(file) + "'\n";
            *lastFile = file;
            *script += std::string(sql) + ";\n";
          }
          sqlite3_free(sql);
          return 0;
        },
        nullptr);
    return SQLITE_OK;
  }));
  Settings settings;
  settings.messages = settings.whatsapp = settings.groups = settings.calls = false;
  Scan result = scan(settings, ScanContext(home), referenceStatements());
  sqlite3_reset_auto_extension();
  std::printf("  con le istruzioni di riferimento: %zu debiti, %lld conversazioni non lette\n",
              result.debts.size(),
              static_cast<long long>(
                  result.read.contains(kChannelMail) ? result.read.at(kChannelMail) : 0));
  return out;
}

int measure(const std::string& zirta, const std::filesystem::path& folder, int runs) {
  for (const StoreHome& store : kHomes) {
    const std::filesystem::path home = folder / store.folder;
    std::vector<double> zirtaTimes, sqlTimes;
    for (int i = 0; i < runs; ++i) {
      zirtaTimes.push_back(runOnce({zirta, "--json"}, home, "").seconds);
      sqlTimes.push_back(runOnce({"sqlite3", "-batch"}, home, home / "istruzioni.sql").seconds);
    }
    const double z = median(zirtaTimes), q = median(sqlTimes);
    std::printf(
        "%s: zirta --json %.1f ms, sqlite3 con le istruzioni di riferimento %.1f ms "
        "(mediane di %d)\n",
        store.name, z * 1000, q * 1000, runs);
    std::printf("  rapporto: %.2f (obiettivo: al massimo 1.2)\n", z / q);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--misura") {
    return measure(argv[2], argv[3], std::atoi(argv[4]));
  }
  if (argc < 2) {
    std::fprintf(stderr, "uso: zirta-bench-linux-mail ESEGUIBILE [CARTELLA] [VOLTE]\n");
    return 2;
  }
  const std::string zirta = argv[1];
  const std::filesystem::path folder =
      argc > 2 ? std::filesystem::path(argv[2])
               : std::filesystem::temp_directory_path() / "zirta-bench-linux-mail";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  const double now = std::floor(nowSeconds());
  for (const StoreHome& store : kHomes) {
    const std::filesystem::path home = folder / store.folder;
    ensureHome(store, home, now);
    std::printf("%s:\n", store.name);
    std::ofstream(home / "istruzioni.sql") << recordScan(home);
  }
  std::fflush(stdout);
  // A child's peak memory counts the memory of the process that started it: measure from a
  // fresh image.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string runsText = std::to_string(runs);
  execl(self.c_str(), self.c_str(), "--misura", zirta.c_str(), folder.c_str(), runsText.c_str(),
        static_cast<char*>(nullptr));
  std::perror("exec");
  return 1;
}
