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
#include "zirta/stars/user_pages.h"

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

// The cycle over `services` (each feed at the loopback server after 300 ms), with fresh project
// checks so that no tool runs.
void cycle(benchmark::State& state, std::vector<zirta::Service> services) {
  zirta::testing::TempHome home;
  zirta::StarContext context;
  context.home = home.path();
  context.store = zirta::platform::Preferences(home.path());
  context.gh = context.vercel = std::nullopt;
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

void StarsForAllServices(benchmark::State& state) { cycle(state, zirta::catalog()); }
BENCHMARK(StarsForAllServices)->Iterations(1)->Repetitions(5)->UseRealTime();

// The same with twenty status pages the user added, which are read like the catalog's feeds.
void StarsWithTwentyAddedPages(benchmark::State& state) {
  std::vector<zirta::UserPage> pages;
  for (int i = 0; i < 20; ++i) {
    pages.push_back({"pagina-" + std::to_string(i), "Pagina " + std::to_string(i),
                     "https://status" + std::to_string(i) + ".example.com"});
  }
  std::vector<zirta::Service> services = zirta::catalog();
  for (zirta::Service& page : zirta::userPageServices(pages)) services.push_back(std::move(page));
  cycle(state, std::move(services));
}
BENCHMARK(StarsWithTwentyAddedPages)->Iterations(1)->Repetitions(5)->UseRealTime();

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
  double all = reporter.median("StarsForAllServices");
  double withPages = reporter.median("StarsWithTwentyAddedPages");
  double one = reporter.median("OneFeed");
  if (all > 0 && one > 0) {
    std::printf("rapporto: %.2f (obiettivo: al massimo 1.2)\n", all / one);
  }
  if (withPages > 0 && one > 0) {
    std::printf("con 20 pagine aggiunte, rapporto: %.2f (obiettivo: al massimo 1.2)\n",
                withPages / one);
  }
  benchmark::Shutdown();
  return 0;
}
