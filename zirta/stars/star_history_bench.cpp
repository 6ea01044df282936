// The star history at its fullest: fourteen days of snapshots every ten minutes (2 016) of the 73
// catalog services. Two figures, each against a reference measured in the same run:
//  - recordHistory (read, parse, add a snapshot, drop the oldest, write) over one parse and
//    atomic write of the same file (goal: at most 1.5);
//  - incidents over the parse of the file (goal: at most 1).
// The file is written into a temporary folder removed at the end.
//
//   star_history_bench [benchmark flags]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/ratio_reporter.h"
#include "zirta/core/json_text.h"
#include "zirta/platform/files.h"
#include "zirta/stars/catalog.h"
#include "zirta/stars/star_history.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kSnapshots = 2016;
constexpr double kStart = 1'800'000'000;

fs::path home;
std::string fullHistory;

// A light for star `s` in snapshot `n`: mostly ok, with stretches of trouble and silence.
const char* lightOf(int s, int n) {
  int phase = (n + 37 * s) % 144;
  if (phase < 6) return "broken";
  if (phase < 18) return "warn";
  if (s % 11 == 0) return "quiet";
  if (s % 17 == 0) return "off";
  return "ok";
}

std::string makeHistory() {
  json snapshots = json::array();
  const auto& services = zirta::catalog();
  for (int n = 0; n < kSnapshots; ++n) {
    json lights = json::object();
    for (size_t s = 0; s < services.size(); ++s) {
      lights[services[s].id] = lightOf(static_cast<int>(s), n);
    }
    snapshots.push_back({{"t", kStart + 600.0 * n + 0.123}, {"s", std::move(lights)}});
  }
  return zirta::compactJSON(snapshots);
}

std::vector<zirta::Beacon> stars() {
  std::vector<zirta::Beacon> list;
  for (const auto& service : zirta::catalog()) {
    zirta::Beacon b;
    b.id = service.id;
    b.light = zirta::Light::kOk;
    list.push_back(b);
  }
  return list;
}

void ParseAndWrite(benchmark::State& state) {
  const fs::path path = zirta::historyPath(home);
  zirta::platform::writeFileAtomically(path, fullHistory);
  for (auto _ : state) {
    std::optional<std::string> text = zirta::platform::readFile(path);
    benchmark::DoNotOptimize(zirta::historyFrom(*text));
    zirta::platform::writeFileAtomically(path, *text);
  }
}
BENCHMARK(ParseAndWrite)->Unit(benchmark::kMillisecond);

void RecordHistory(benchmark::State& state) {
  zirta::platform::writeFileAtomically(zirta::historyPath(home), fullHistory);
  const std::vector<zirta::Beacon> list = stars();
  // Each refresh comes ten minutes after the last snapshot: one added, the oldest dropped.
  double now = kStart + 600.0 * kSnapshots + 0.123;
  for (auto _ : state) {
    zirta::recordHistory(list, home, now);
    now += 600;
  }
  state.counters["istantanee"] = static_cast<double>(zirta::loadHistory(home).size());
}
BENCHMARK(RecordHistory)->Unit(benchmark::kMillisecond);

void Parse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zirta::historyFrom(fullHistory));
}
BENCHMARK(Parse)->Unit(benchmark::kMillisecond);

void Incidents(benchmark::State& state) {
  const json snapshots = zirta::historyFrom(fullHistory);
  for (auto _ : state) benchmark::DoNotOptimize(zirta::incidents(snapshots));
}
BENCHMARK(Incidents)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char pattern[] = "/tmp/star-history-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  home = pattern;
  fullHistory = makeHistory();
  std::fprintf(stderr, "storia di %d istantanee di %zu stelle: %zu byte\n", kSnapshots,
               zirta::catalog().size(), fullHistory.size());

  zirta::testing::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double reference = reporter.time("ParseAndWrite");
  double record = reporter.time("RecordHistory");
  double parse = reporter.time("Parse");
  double incidents = reporter.time("Incidents");
  if (reference > 0 && record > 0) {
    std::printf("rapporto recordHistory / lettura e scrittura: %.2f (obiettivo: al massimo 1.5)\n",
                record / reference);
  }
  if (parse > 0 && incidents > 0) {
    std::printf("rapporto incidents / lettura: %.2f (obiettivo: al massimo 1)\n",
                incidents / parse);
  }
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(home, ec);
  return 0;
}
