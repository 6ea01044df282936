// The constellations scan over 200 projects under Documents. Two figures, each against a
// reference measured in the same run:
//  - the scan when every project also holds a node_modules of 20 000 files, over the same scan
//    without: the scan never descends into node_modules (goal: at most 1.2);
//  - constellationsJSON from a fresh cache over a forced scan (goal: at most 0.25).
// The two homes are made once into the folder given as the first argument and reused; the files
// of a node_modules are hard links to one empty file, so they cost directory entries, not inodes.
//
//   constellations_bench [benchmark flags] FOLDER
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/ratio_reporter.h"
#include "zirta/core/clock.h"
#include "zirta/projects/constellations.h"

namespace {

namespace fs = std::filesystem;

constexpr int kProjects = 200;
constexpr int kPackages = 200;
constexpr int kFilesPerPackage = 100;
constexpr const char* kStamp = ".bench-made";

fs::path plainHome;
fs::path heavyHome;

void write(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void makeProject(const fs::path& folder, int n, bool nodeModules) {
  write(folder / "Dockerfile", "FROM node:20\n");
  write(folder / "vercel.json", "{}");
  write(folder / ".git/config",
        "[remote \"origin\"]\n\turl = git@github.com:anna/p" + std::to_string(n) + ".git\n");
  write(folder / "package.json",
        R"({"dependencies": {"next": "14", "@supabase/supabase-js": "2", "stripe": "14"},)"
        R"( "devDependencies": {"typescript": "5", "@sentry/nextjs": "8"}})");
  write(folder / "web/package.json", R"({"dependencies": {"posthog-js": "1"}})");
  write(folder / "docs/README.md", "# docs\n");
  write(folder / ".env", "DATABASE_URL=postgres://x\nRESEND_API_KEY=re_123\n");
  write(folder / ".env.example", "OPENAI_API_KEY=\n");
  if (!nodeModules) return;
  const fs::path modules = folder / "node_modules";
  write(modules / ".package-lock.json", "");
  for (int p = 0; p < kPackages; ++p) {
    const fs::path package = modules / ("pkg" + std::to_string(p));
    fs::create_directories(package);
    for (int f = 0; f < kFilesPerPackage; ++f) {
      const fs::path file = package / ("f" + std::to_string(f) + ".js");
      if (link((modules / ".package-lock.json").c_str(), file.c_str()) != 0) {
        std::perror("link");
        std::exit(1);
      }
    }
  }
}

void makeHome(const fs::path& home, bool nodeModules) {
  if (fs::exists(home / kStamp)) return;
  std::fprintf(stderr, "Preparo %s...\n", home.c_str());
  fs::remove_all(home);
  for (int n = 0; n < kProjects; ++n) {
    makeProject(home / "Documents" / ("progetto-" + std::to_string(n)), n, nodeModules);
  }
  write(home / kStamp, "");
}

void ScanWithoutNodeModules(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zirta::constellations(plainHome));
}
BENCHMARK(ScanWithoutNodeModules)->Unit(benchmark::kMillisecond);

void ScanWithNodeModules(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zirta::constellations(heavyHome));
}
BENCHMARK(ScanWithNodeModules)->Unit(benchmark::kMillisecond);

void ForcedScan(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(zirta::constellationsJSON(plainHome, true, zirta::nowSeconds()));
  }
}
BENCHMARK(ForcedScan)->Unit(benchmark::kMillisecond);

void FreshCache(benchmark::State& state) {
  zirta::constellationsJSON(plainHome, true, zirta::nowSeconds());
  for (auto _ : state) {
    benchmark::DoNotOptimize(zirta::constellationsJSON(plainHome, false, zirta::nowSeconds()));
  }
}
BENCHMARK(FreshCache)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "uso: %s [opzioni di benchmark] CARTELLA\n", argv[0]);
    return 2;
  }
  plainHome = fs::path(argv[1]) / "senza-node-modules";
  heavyHome = fs::path(argv[1]) / "con-node-modules";
  makeHome(plainHome, false);
  makeHome(heavyHome, true);

  zirta::testing::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double plain = reporter.time("ScanWithoutNodeModules");
  double heavy = reporter.time("ScanWithNodeModules");
  double forced = reporter.time("ForcedScan");
  double cached = reporter.time("FreshCache");
  if (plain > 0 && heavy > 0) {
    std::printf("rapporto con node_modules / senza: %.2f (obiettivo: al massimo 1.2)\n",
                heavy / plain);
  }
  if (forced > 0 && cached > 0) {
    std::printf("rapporto cache fresca / scansione forzata: %.3f (obiettivo: al massimo 0.25)\n",
                cached / forced);
  }
  benchmark::Shutdown();
  return 0;
}
