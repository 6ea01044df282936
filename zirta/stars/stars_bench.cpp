// The stars cycle waits on the network, so its cost is set by how many feeds are in flight at
// once. starsFor over all 73 catalog services, each reading a loopback status page that answers
// the real GitHub summary after 300 ms (fresh project checks, so no tool runs), against one
// fetchJSON of such a feed: with every feed in flight together the two take about as long.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "testing/loopback_server.h"
#include "testing/ratio_reporter.h"
#include "testing/temp_home.h"
#include "zirta/core/clock.h"
#include "zirta/platform/files.h"
#include "zirta/platform/preferences.h"
#include "zirta/stars/stars_cycle.h"
#include "zirta/stars/status_pages.h"

namespace {

using zirta::testing::LoopbackServer;
using zirta::testing::Reply;
using zirta::testing::Request;

constexpr double kFeedDelay = 0.3;

std::string& feedBody() {
  static std::string body;
  return body;
}

LoopbackServer& server() {
  static LoopbackServer server(
      [](const Request&) {
        return Reply{200, feedBody(), kFeedDelay};
      },
      zirta::testing::Serving::kConcurrently);
  return server;
}

void StarsForAllServices(benchmark::State& state) {
  zirta::testing::TempHome home;
  zirta::StarContext context;
  context.home = home.path();
  context.store = zirta::platform::Preferences(home.path());
  context.gh = context.vercel = std::nullopt;
  std::vector<zirta::Service> services = zirta::catalog();
  for (zirta::Service& s : services) {
    s.status =
        zirta::StatusSource{zirta::StatusSource::Kind::kStatuspage, server().root() + "/" + s.id};
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* id : {"github", "vercel"}) {
      zirta::Beacon check{id, id, zirta::Light::kOk, "tutto verde", {}, ""};
      context.store.set(std::string(zirta::kProjectCheckKeyPrefix) + id,
                        zirta::projectCheckEntry(check, zirta::nowSeconds()));
    }
    state.ResumeTiming();
    std::vector<zirta::Beacon> beacons = zirta::starsFor(services, context);
    if (beacons.size() != services.size() || beacons.front().light != zirta::Light::kOk) {
      state.SkipWithError("a feed was not read");
    }
    benchmark::DoNotOptimize(beacons);
  }
}
BENCHMARK(StarsForAllServices)->Iterations(1)->Repetitions(5)->UseRealTime();

void OneFeed(benchmark::State& state) {
  for (auto _ : state) {
    auto document = zirta::fetchJSON(server().root() + "/github/api/v2/summary.json");
    if (!document) state.SkipWithError("the feed was not read");
    benchmark::DoNotOptimize(document);
  }
}
BENCHMARK(OneFeed)->Iterations(1)->Repetitions(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path fixture =
      zirta::testing::fixturesDir() / "feeds" / "statuspage_github_all_operational_2019-12-30.json";
  std::optional<std::string> body = zirta::platform::readFile(fixture);
  if (!body) {
    std::printf("saltato: manca %s\n", fixture.c_str());
    return 0;
  }
  feedBody() = *body;
  benchmark::Initialize(&argc, argv);
  zirta::testing::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double cycle = reporter.median("StarsForAllServices");
  double one = reporter.median("OneFeed");
  if (cycle > 0 && one > 0) {
    std::printf("rapporto: %.2f (obiettivo: al massimo 1.2)\n", cycle / one);
  }
  benchmark::Shutdown();
  return 0;
}
