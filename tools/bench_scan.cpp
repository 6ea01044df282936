// The scan benchmark. Builds (once, into a cache folder) a large home with the real schemas:
// Messages 300 000 messages in 2 000 chats, 3 000 unread in the last 14 days; WhatsApp 500 000
// messages in 800 chats and 200 groups, 300 of them with unread messages; Mail 150 000 messages,
// 2 000 unread; 20 000 calls. Then, in the same run, it times `zirta --json` on that home and the
// `sqlite3` shell executing the very statements the scan executes (recorded from a scan made in
// this process), and prints the median wall-time ratio and the scan's peak resident memory.
//
//   zirta-bench-scan ZIRTA_EXECUTABLE [CACHE_FOLDER] [RUNS]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "testing/fixture_home.h"
#include "testing/measure.h"
#include "zirta/core/settings.h"
#include "zirta/platform/files.h"
#include "zirta/scan/scan.h"

namespace {

using namespace zirta;
using namespace zirta::testing;

constexpr double kDay = 86400;
constexpr const char* kStamp = ".bench-home-made";

void generate(const std::filesystem::path& folder, double now) {
  std::mt19937_64 random(42);
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  FixtureHome home(folder);
  home.beginBulk();

  // Messages: 2 000 chats of 150 messages over a year; 600 chats end with 5 unread messages of
  // the last 14 days.
  for (int c = 0; c < 2000; ++c) {
    std::vector<ChatMessage> messages;
    const bool waiting = c < 600;
    for (int m = 0; m < 150; ++m) {
      ChatMessage msg;
      msg.text = "Messaggio " + std::to_string(m) + " della conversazione " + std::to_string(c);
      if (waiting && m >= 145) {
        msg.date = now - uniform(0.1, 13.5) * kDay;
      } else {
        msg.date = now - uniform(15, 365) * kDay;
        msg.read = true;
        msg.fromMe = m % 2 == 0;
      }
      messages.push_back(std::move(msg));
    }
    std::sort(messages.begin(), messages.end(),
              [](const ChatMessage& a, const ChatMessage& b) { return a.date < b.date; });
    char id[32];
    std::snprintf(id, sizeof id, "+39333%07d", c);
    home.addChat(id, messages);
  }

  // WhatsApp: 800 chats and 200 groups of 500 messages; 300 of them have unread messages.
  for (int c = 0; c < 1000; ++c) {
    const bool group = c >= 800;
    const bool unread = c % 10 < 3;
    std::vector<WhatsAppMessage> messages;
    for (int m = 0; m < 500; ++m) {
      WhatsAppMessage msg;
      msg.text = (m % 7 == 0 ? std::string("Ci sei stasera? ") : std::string("Va bene, ")) +
                 std::to_string(m);
      msg.date = now - (500 - m) * uniform(0.02, 0.7) * kDay;
      msg.fromMe = !unread || m < 490 ? m % 3 == 0 : false;
      if (group && !msg.fromMe) msg.member = "Membro " + std::to_string(m % 17);
      messages.push_back(std::move(msg));
    }
    std::sort(messages.begin(), messages.end(),
              [](const WhatsAppMessage& a, const WhatsAppMessage& b) { return a.date < b.date; });
    WhatsAppChat chat;
    chat.jid = group ? "1203630" + std::to_string(c) + "@g.us"
                     : "39347" + std::to_string(1000000 + c) + "@s.whatsapp.net";
    chat.name = (group ? "Gruppo " : "Contatto ") + std::to_string(c);
    chat.unread = unread ? 10 : 0;
    chat.sessionType = group ? 1 : 0;
    home.addWhatsAppChat(chat, messages);
  }

  // Mail: 150 000 messages in threads of 5 from 3 000 senders, 2 000 unread of the last days;
  // the user wrote to one sender in ten.
  for (int s = 0; s < 3000; s += 10) {
    home.addSentMail({"persona" + std::to_string(s) + "@example.com"},
                     now - uniform(20, 300) * kDay);
  }
  int64_t thread = 0;
  for (int m = 0; m < 150000; ++m) {
    MailMessage mail;
    const int sender = static_cast<int>(random() % 3000);
    mail.from =
        (sender % 50 == 0 ? "noreply" : "persona") + std::to_string(sender) + "@example.com";
    mail.fromName = "Persona " + std::to_string(sender);
    mail.subject = "Oggetto " + std::to_string(m % 9000);
    mail.summary = m % 4 == 0 ? "" : "Riassunto del messaggio " + std::to_string(m);
    mail.messageId = "<" + std::to_string(m) + "@example.com>";
    const bool unread = m % 75 == 0;
    mail.read = !unread;
    mail.date = unread ? now - uniform(0.1, 13) * kDay : now - uniform(1, 700) * kDay;
    mail.listIdHash = m % 6 == 0 ? 1234 : 0;
    mail.conversation = m % 5 == 0 ? 0 : thread;
    thread = home.addMail(mail);
  }

  // Calls: 20 000 over two years, a few dozen in the last day.
  for (int c = 0; c < 20000; ++c) {
    Call call;
    call.address = "+39340" + std::to_string(2000000 + c % 4000);
    call.date = c < 60 ? now - uniform(0, 0.9) * kDay : now - uniform(1, 730) * kDay;
    call.answered = c % 3 == 1;
    call.originated = c % 3 == 2;
    home.addCall(call);
  }
  home.endBulk();
  home.close();
  home.write(kStamp, std::to_string(now));
}

// Records every statement the scan runs, as a script for the sqlite3 shell that opens each
// database read-only before its statements.
std::string traceScan(const std::filesystem::path& home) {
  static std::string script;
  static std::string lastDb;
  script.clear();
  lastDb.clear();
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(+[](sqlite3* db, char**, const void*) {
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void*, void* p, void*) {
          auto* stmt = static_cast<sqlite3_stmt*>(p);
          const char* file = sqlite3_db_filename(sqlite3_db_handle(stmt), "main");
          char* sql = sqlite3_expanded_sql(stmt);
          if (file != nullptr && sql != nullptr &&
              std::string(sql).find("sqlite_master") == std::string::npos) {
            if (lastDb != file) {
              lastDb = file;
              script += ".open --readonly '" + lastDb + "'\n";
            }
            script += std::string(sql) + ";\n";
          }
          sqlite3_free(sql);
          return 0;
        },
        nullptr);
    return SQLITE_OK;
  }));
  Scan result = scan(Settings(), ScanContext(home));
  sqlite3_reset_auto_extension();
  std::printf("la scansione trova %zu debiti, %lld chiuse\n", result.debts.size(),
              static_cast<long long>(result.closed));
  return script;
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
  std::printf("sqlite3 con le stesse istruzioni: %.1f ms\n", qs * 1000);
  std::printf("rapporto: %.2f (obiettivo: al massimo 1.25)\n", zs / qs);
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
  const double now = nowSeconds();

  // The home's unread messages are dated from the day it was made: remake it after half a day.
  auto stamp = platform::readFile(folder / kStamp);
  if (!stamp || now - std::atof(stamp->c_str()) > kDay / 2) {
    std::printf("preparo la casa di prova in %s...\n", folder.c_str());
    std::filesystem::remove_all(folder);
    generate(folder, now);
  }
  std::ofstream(folder / "statements.sql") << traceScan(folder);
  std::fflush(stdout);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string runsText = std::to_string(runs);
  execl(self.c_str(), self.c_str(), "--misura", zirta.c_str(), folder.c_str(), runsText.c_str(),
        static_cast<char*>(nullptr));
  std::perror("exec");
  return 1;
}
