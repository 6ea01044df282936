// The Signal benchmark. Makes, once, a home whose Signal Desktop store holds 200 000 messages in
// 1 000 chats and 100 groups (encrypted by the SQLCipher shell, with the two indexes of Signal's
// own that these reads can use), the other stores switched off. Then it times `zirta --json` on
// it against the shell running the same statements the reader runs, parameters written in, on
// the same file (both decrypt every page they read), and prints the median wall-time ratio and
// the scan's peak memory.
//
//   zirta-bench-signal ZIRTA SQLCIPHER_SHELL FOLDER [RUNS]   (the home is made in FOLDER)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/measure.h"
#include "testing/signal_store.h"
#include "zirta/core/clock.h"
#include "zirta/sources/signal.h"

namespace {

using namespace zirta;
using namespace zirta::testing;

constexpr int kMessages = 200000;
constexpr int kChats = 1000;
constexpr int kGroups = 100;

std::string generated(int64_t nowMs) {
  std::string sql = "PRAGMA journal_mode = WAL;\n" + signalStoreSQL({}, {}) +
                    "CREATE INDEX messages_conversation ON messages (conversationId, isStory, "
                    "storyId, received_at, sent_at);\n"
                    "CREATE INDEX messages_unread ON messages (conversationId, readStatus, "
                    "isStory, storyId, received_at, sent_at) WHERE readStatus IS NOT NULL;\n"
                    "BEGIN;\n";
  sql += "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(kChats + kGroups - 1) +
         ") INSERT INTO conversations(id, json, type, profileFullName, e164, serviceId) SELECT "
         "'c' || i, CASE WHEN i < " +
         std::to_string(kChats) +
         " THEN '{\"systemGivenName\": \"Persona\", \"systemFamilyName\": \"' || i || '\"}' "
         "ELSE '{\"name\": \"Gruppo ' || i || '\"}' END, CASE WHEN i < " +
         std::to_string(kChats) +
         " THEN 'private' ELSE 'group' END, 'Profilo ' || i, '+39333' || (1000000 + i), "
         "'aci-' || i FROM n;\n";
  // Two months of messages, one a minute; the last five thousand incoming ones are unread.
  const std::string now = std::to_string(nowMs);
  const std::string count = std::to_string(kMessages);
  const std::string all = std::to_string(kChats + kGroups);
  sql += "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + count +
         ") INSERT INTO messages(id, conversationId, type, body, json, sent_at, received_at, "
         "received_at_ms, readStatus, mentionsMe, hasAttachments, sourceServiceId) SELECT 'm' || "
         "i, 'c' || (i % " +
         all +
         "), CASE WHEN i % 3 = 0 THEN 'outgoing' ELSE 'incoming' END, "
         "'Messaggio ' || i || ': ci vediamo domani alle dieci?', '{}', " +
         now + " - (" + count + " - i) * 20000 - 900, i, " + now + " - (" + count +
         " - i) * 20000, CASE WHEN i > " + std::to_string(kMessages - 7500) +
         " AND i % 3 != 0 THEN 1 ELSE 0 END, CASE WHEN i % 97 = 0 THEN 1 ELSE 0 END, 0, 'aci-' "
         "|| (i % 50) FROM n;\n";
  return sql + "COMMIT;\nPRAGMA user_version = 1490;\n";
}

// `sql` with ?1, ?2, ?3 replaced by the given literals.
std::string bound(std::string sql, const std::vector<std::string>& values) {
  for (size_t i = values.size(); i > 0; --i) {
    const std::string place = "?" + std::to_string(i);
    for (size_t at = sql.find(place); at != std::string::npos; at = sql.find(place, at)) {
      sql.replace(at, place.size(), values[i - 1]);
      at += values[i - 1].size();
    }
  }
  return sql;
}

// The reader's statements for this store, as one script: the unread conversations of each type,
// then each one's last messages (20 for a chat, its unread count and one more for a group).
std::string referenceScript(const std::filesystem::path& db, const std::string& shell,
                            int64_t nowMs) {
  const SignalSchema& schema = *signalSchema(1490);
  std::string script;
  for (const char* type : {"private", "group"}) {
    const std::string conversations =
        bound(kSignalUnreadConversations, {std::string("'") + type + "'"}) + ";\n";
    script += conversations;
    std::optional<std::string> rows = runSQLCipher(db, kSignalTestKey, conversations, true);
    if (!rows) std::exit(1);
    std::istringstream lines(*rows);
    for (std::string line; std::getline(lines, line);) {
      const std::string id = line.substr(0, line.find('|'));
      const int64_t unread = std::atoll(line.substr(line.rfind('|') + 1).c_str());
      const int64_t limit = std::string(type) == "private" ? 20 : std::min<int64_t>(unread, 50) + 1;
      script += bound(signalMessagesSQL(schema),
                      {"'" + id + "'", std::to_string(nowMs), std::to_string(limit)}) +
                ";\n";
    }
  }
  (void)shell;
  return script;
}

int measure(const std::string& zirta, const std::string& shell, const std::string& home,
            const std::string& input, int runs) {
  const std::string db = home + "/.config/Signal/sql/db.sqlite";
  std::vector<double> ours, reference;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    Measure r = runOnce({shell, "--ro", db, input}, home);
    Measure z = runOnce({zirta, "--json"}, home);
    reference.push_back(r.seconds);
    ours.push_back(z.seconds);
    peak = std::max(peak, z.peakKB);
  }
  const double o = median(ours), r = median(reference);
  std::printf("zirta --json su Signal (%d messaggi): %.1f ms (mediana di %d)\n", kMessages,
              o * 1000, runs);
  std::printf("le stesse istruzioni con zirta-sqlcipher: %.1f ms\n", r * 1000);
  std::printf("rapporto: %.2f (obiettivo: al massimo 1.5)\n", o / r);
  std::printf("memoria massima della lettura: %.1f MB (obiettivo: meno di 64)\n", peak / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::string(argv[1]) == "--misura") {
    return measure(argv[2], argv[3], argv[4], argv[5], std::atoi(argv[6]));
  }
  if (argc < 4) {
    std::fprintf(stderr, "uso: zirta-bench-signal ZIRTA ZIRTA_SQLCIPHER CARTELLA [VOLTE]\n");
    return 2;
  }
  const std::string zirta = argv[1], shell = argv[2];
  const std::filesystem::path home = std::filesystem::path(argv[3]) / "home";
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 7;
  const int64_t nowMs = static_cast<int64_t>(nowSeconds() * 1000);
  std::filesystem::create_directories(home / ".config/orlea-zirta");
  std::ofstream(home / ".config/orlea-zirta/preferences.json")
      << R"({"messages": false, "whatsapp": false, "mail": false, "calls": false})";
  std::filesystem::create_directories(home / ".config/Signal/sql");
  std::ofstream(home / ".config/Signal/config.json") << "{\"key\": \"" << kSignalTestKey << "\"}";
  const std::filesystem::path db = home / ".config/Signal/sql/db.sqlite";
  if (!runSQLCipher(db, kSignalTestKey, generated(nowMs))) return 1;
  const std::filesystem::path input = home / "reference.sql";
  std::ofstream(input) << kSignalTestKey << "\n" << referenceScript(db, shell, nowMs);
  std::fflush(stdout);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string runsText = std::to_string(runs);
  execl(self.c_str(), self.c_str(), "--misura", zirta.c_str(), shell.c_str(), home.c_str(),
        input.c_str(), runsText.c_str(), static_cast<char*>(nullptr));
  std::perror("exec");
  return 1;
}
