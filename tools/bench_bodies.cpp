// The crafted-bodies benchmark. Builds two homes whose Messages hold the same 3 000 unread
// messages in 300 chats, their texts only in archived bodies (keyed archives and typed streams),
// one of them with five more messages whose bodies are built to exhaust a decoder: a binary list
// expanding to 10^8 objects, binary and XML lists nested 88 000 and 175 000 deep, a cycle, and a
// typed stream whose 100 000 classes form one superclass chain. It times `zirta --json` on both
// in the same run and prints the median wall-time ratio and the peak memory of the crafted scan.
//
//   zirta-bench-bodies ZIRTA_EXECUTABLE FOLDER [RUNS]   (the homes are made in FOLDER)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/fixture_home.h"
#include "testing/hostile_bodies.h"
#include "testing/measure.h"
#include "zirta/core/clock.h"
#include "zirta/platform/preferences.h"

namespace {

using namespace zirta;
using namespace zirta::testing;

void fill(FixtureHome& home, double now, bool crafted) {
  home.write(".config/orlea-zirta/preferences.json",
             R"({"whatsapp": false, "groups": false, "mail": false, "calls": false})");
  home.beginBulk();
  for (int c = 0; c < 300; ++c) {
    std::vector<ChatMessage> messages;
    for (int m = 0; m < 10; ++m) {
      const std::string text = "Messaggio " + std::to_string(m) + ": ci vediamo domani alle 10?";
      messages.push_back({.date = now - (300 - c) * 60.0 - m,
                          .body = m % 2 == 0 ? FixtureHome::keyedArchiveBody(text)
                                             : FixtureHome::typedStreamBody(text)});
    }
    std::sort(messages.begin(), messages.end(),
              [](const ChatMessage& a, const ChatMessage& b) { return a.date < b.date; });
    char id[32];
    std::snprintf(id, sizeof id, "+39333%07d", c);
    home.addChat(id, messages);
  }
  if (crafted) {
    home.addChat("+393339999999",
                 {{.date = now - 120, .body = expandingBinaryList(10, 8)},
                  {.date = now - 119, .body = deepBinaryList(88000)},
                  {.date = now - 118, .body = deepXMLList(175000)},
                  {.date = now - 117, .body = cyclicBinaryList()},
                  {.date = now - 116, .body = longChainTypedStream(100000, 100000)}});
  }
  home.endBulk();
  home.close();
}

int measure(const std::string& zirta, const std::string& plain, const std::string& crafted,
            int runs) {
  std::vector<double> plainTimes, craftedTimes;
  long plainPeak = 0, craftedPeak = 0;
  for (int i = 0; i < runs; ++i) {
    Measure p = runOnce({zirta, "--json"}, plain);
    Measure c = runOnce({zirta, "--json"}, crafted);
    plainTimes.push_back(p.seconds);
    craftedTimes.push_back(c.seconds);
    plainPeak = std::max(plainPeak, p.peakKB);
    craftedPeak = std::max(craftedPeak, c.peakKB);
  }
  const double ps = median(plainTimes), cs = median(craftedTimes);
  std::printf("zirta --json senza corpi costruiti: %.1f ms, %.1f MB (mediana di %d)\n", ps * 1000,
              plainPeak / 1024.0, runs);
  std::printf("zirta --json con i corpi costruiti: %.1f ms, %.1f MB\n", cs * 1000,
              craftedPeak / 1024.0);
  std::printf("rapporto: %.2f (obiettivo: al massimo 1.5)\n", cs / ps);
  std::printf("memoria massima con i corpi costruiti: %.1f MB (obiettivo: meno di 64)\n",
              craftedPeak / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--misura") {
    return measure(argv[2], argv[3], argv[4], std::atoi(argv[5]));
  }
  if (argc < 3) {
    std::fprintf(stderr, "uso: zirta-bench-bodies ESEGUIBILE CARTELLA [VOLTE]\n");
    return 2;
  }
  const std::string zirta = argv[1];
  const std::filesystem::path root = argv[2];
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  const double now = nowSeconds();
  const std::filesystem::path plain = root / "plain", crafted = root / "crafted";
  {
    FixtureHome a(plain), b(crafted);
    fill(a, now, false);
    fill(b, now, true);
  }
  std::fflush(stdout);
  // Measured from a fresh image, so that the builder's memory does not count.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string runsText = std::to_string(runs);
  execl(self.c_str(), self.c_str(), "--misura", zirta.c_str(), plain.c_str(), crafted.c_str(),
        runsText.c_str(), static_cast<char*>(nullptr));
  std::perror("exec");
  return 1;
}
