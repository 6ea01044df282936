// The scene's payload from its cache file against a fresh scan, through the scene's server, on
// each home given (the demo home and the large home of the scan benchmark); prints the ratio of
// the two for each home.
//
//   scheme_router_bench HOME...
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/ratio_reporter.h"
#include "zirta/app/scan_payload.h"
#include "zirta/app/scheme_router.h"

namespace {

using namespace zirta;

void answerZirta(benchmark::State& state, const std::filesystem::path& home,
                 const std::string& query) {
  SceneContext context = SceneContext::forHome(home);
  context.pageKey = "bench";
  WebRequest request;
  request.path = "/api/zirta";
  request.query = query;
  request.headers = {{kPageKeyHeader, "bench"}};
  for (auto _ : state) {
    WebAnswer answer = answerScheme(request, context);
    benchmark::DoNotOptimize(answer.body.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "uso: scheme_router_bench CASA...\n");
    return 2;
  }
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path home = argv[i];
    // The payload is cached only where our folder exists.
    std::filesystem::create_directories(zirtaCachePath(home).parent_path());
    const std::string name = home.filename().string();
    names.push_back(name);
    benchmark::RegisterBenchmark(("zirta/scan/" + name).c_str(), answerZirta, home, "")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("zirta/cache/" + name).c_str(), answerZirta, home, "cache=1")
        ->Unit(benchmark::kMillisecond);
  }
  zirta::testing::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const std::string& name : names) {
    const double scan = reporter.time("zirta/scan/" + name);
    const double cache = reporter.time("zirta/cache/" + name);
    if (scan > 0) {
      std::printf(
          "rapporto %s: %.4f (/api/zirta?cache=1 contro /api/zirta; obiettivo: al massimo "
          "0.05)\n",
          name.c_str(), cache / scan);
    }
  }
  benchmark::Shutdown();
  return 0;
}
