// The growth benchmark: `zirta --json` on the large home of the scan benchmark made at a third,
// once and three times its size (each made once into a cache folder of its own), several runs
// each; prints each size's median, minimum and maximum wall time and the exponent of the
// least-squares fit time ∝ size^k over the medians (goal: at most 1.05, a scan linear in the
// home's size).
//
//   zirta-bench-growth ZIRTA_EXECUTABLE CACHE_FOLDER [RUNS]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/generated_home.h"
#include "testing/measure.h"
#include "zirta/core/clock.h"

namespace {

using namespace zirta::testing;

struct Size {
  const char* name;
  double scale;
};

constexpr Size kSizes[] = {{"un terzo", 1.0 / 3}, {"uno", 1}, {"tre", 3}};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "uso: zirta-bench-growth ESEGUIBILE CARTELLA [VOLTE]\n");
    return 2;
  }
  const std::string zirta = argv[1];
  const std::filesystem::path cache = argv[2];
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;

  std::vector<double> logScale, logTime;
  for (const Size& size : kSizes) {
    const std::filesystem::path folder =
        cache / ("zirta-bench-growth-" + std::to_string(static_cast<int>(std::lround(size.scale * 3))));
    ensureLargeHome(folder, zirta::nowSeconds(), size.scale);
    runOnce({zirta, "--json"}, folder);  // the page cache holds the files for every run
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(runOnce({zirta, "--json"}, folder).seconds);
    const double middle = median(times);
    std::printf("zirta --json, casa grande per %s: %.1f ms (min %.1f, max %.1f, %d giri)\n",
                size.name, middle * 1000, *std::min_element(times.begin(), times.end()) * 1000,
                *std::max_element(times.begin(), times.end()) * 1000, runs);
    logScale.push_back(std::log(size.scale));
    logTime.push_back(std::log(middle));
  }
  const double n = static_cast<double>(logScale.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < logScale.size(); ++i) {
    sx += logScale[i];
    sy += logTime[i];
    sxx += logScale[i] * logScale[i];
    sxy += logScale[i] * logTime[i];
  }
  const double exponent = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  std::printf("esponente della crescita: %.2f (obiettivo: al massimo 1.05)\n", exponent);
  return 0;
}
