// Each account check against loopback stand-ins of its vendor that answer after 20 ms, against
// the same requests sent one at a time and timed alone: a check should cost its requests and
// nothing more (no pause, no repeated request, no heavy reading of the answers).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include "testing/account_stand_ins.h"
#include "testing/loopback_server.h"
#include "testing/ratio_reporter.h"
#include "testing/temp_home.h"
#include "zirta/accounts/checks.h"
#include "zirta/core/clock.h"

namespace {

using nlohmann::json;

constexpr double kAnswerDelay = 0.02;

// Shared by the server and main. main fills it before any benchmark runs, and the server's handler
// reads it. Being a function-local static, it is built on first use.
zirta::testing::AccountAnswers& answers() {
  static zirta::testing::AccountAnswers a;
  return a;
}

// Built on first use, which comes from hosts() inside a running benchmark. By then main has
// already loaded answers().
zirta::testing::LoopbackServer& server() {
  static zirta::testing::LoopbackServer server(
      zirta::testing::serveAnswers(answers(), kAnswerDelay),
      zirta::testing::Serving::kConcurrently);
  return server;
}

const zirta::ApiHosts& hosts() {
  static const zirta::ApiHosts hosts = [] {
    json replacements = json::object();
    for (const auto& [name, base] : zirta::defaultApiHosts().bases) {
      replacements[name] = server().root();
    }
    return zirta::apiHosts(replacements);
  }();
  return hosts;
}

// The requests each check made in its last run.
std::map<std::string, std::vector<zirta::HttpJSONRequest>>& made() {
  static std::map<std::string, std::vector<zirta::HttpJSONRequest>> m;
  return m;
}

// Times one run of the check through the real HTTP path. The wrapping call records each request
// before forwarding it, so Requests/id can replay exactly what the check sent.
void Check(benchmark::State& state, const std::string& id) {
  zirta::AccountCheckFunction check = zirta::accountCheckFunction(id);
  for (auto _ : state) {
    std::vector<zirta::HttpJSONRequest> requests;
    zirta::HttpCall call = [&](const zirta::HttpJSONRequest& r) {
      requests.push_back(r);
      return zirta::httpJSON(r);
    };
    auto beacon = check("tok", call, hosts(), zirta::nowSeconds());
    if (!beacon) state.SkipWithError("the check gave nothing");
    benchmark::DoNotOptimize(beacon);
    // Overwritten on each repetition, so made() holds the last run's requests. Requests/id reads
    // them. If Check/id did not run, the list is empty, the total is zero, and main skips the
    // pair.
    made()[id] = std::move(requests);
  }
}

// The check's requests, each sent alone; the sum of their times.
void Requests(benchmark::State& state, const std::string& id) {
  // Only time spent inside httpJSON is summed, so loop and bookkeeping costs are excluded. With
  // manual time, this sum is what the report uses.
  for (auto _ : state) {
    double total = 0;
    for (const zirta::HttpJSONRequest& r : made()[id]) {
      auto start = std::chrono::steady_clock::now();
      zirta::HttpJSONAnswer answer = zirta::httpJSON(r);
      total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // A status of 0 is treated here as a request that got no answer.
      if (answer.status == 0) state.SkipWithError("a request was not answered");
    }
    state.SetIterationTime(total);
  }
}

}  // namespace

// Loads the recorded answers, registers two benchmarks per connector, runs them, then prints each
// check's median against its requests' median and the worst ratio.
int main(int argc, char** argv) {
  auto a = zirta::testing::accountAnswers(zirta::nowSeconds());
  // Without recorded answers, main prints where it looked and exits with 0, so missing fixtures do
  // not fail the run.
  if (!a) {
    std::printf("saltato: mancano le risposte registrate in %s\n",
                (zirta::testing::fixturesDir() / "api").c_str());
    return 0;
  }
  answers() = std::move(*a);
  // Iterations(1) with Repetitions(5) makes each repetition one run. The reporter's median over
  // the five evens out single slow runs.
  for (const zirta::ConnectorRow& row : zirta::connectorRows()) {
    const std::string id(row.id);
    benchmark::RegisterBenchmark(("Check/" + id).c_str(), Check, id)
        ->Iterations(1)
        ->Repetitions(5)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Requests/" + id).c_str(), Requests, id)
        ->Iterations(1)
        ->Repetitions(5)
        ->UseManualTime();
  }
  benchmark::Initialize(&argc, argv);
  zirta::testing::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double worst = 0;
  for (const zirta::ConnectorRow& row : zirta::connectorRows()) {
    const std::string id(row.id);
    double check = reporter.median("Check/" + id);
    double alone = reporter.median("Requests/" + id);
    // A connector with no usable median is left out rather than divided by zero. That covers one
    // filtered out, skipped with an error, or with no requests.
    if (check <= 0 || alone <= 0) continue;
    std::printf("%-10s %zu richieste: %.3f s contro %.3f s, rapporto %.2f\n", id.c_str(),
                made()[id].size(), check, alone, check / alone);
    // Example: a check at 0.046 s against requests alone at 0.040 s gives 1.15, the edge of the
    // target. The target is only printed; the exit code stays 0.
    worst = std::max(worst, check / alone);
  }
  std::printf("rapporto peggiore: %.2f (obiettivo: al massimo 1.15)\n", worst);
  benchmark::Shutdown();
  return 0;
}
