#include "zirta/app/star_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testing/loopback_server.h"
#include "testing/temp_home.h"
#include "zirta/app/scan_payload.h"
#include "zirta/core/json_text.h"
#include "zirta/platform/files.h"

namespace zirta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A home whose one star, "claude", reads its feed from a loopback server that counts the
// computations, and a monotonic clock the test moves by hand.
class SceneStarMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(starsCachePath(home_.path()).parent_path());
    ASSERT_TRUE(
        platform::Preferences(home_.path())
            .update({{"hiddenStars", json::array()}, {"stelleFonti", {{"claude", feed_.root()}}}}));
  }

  StarContext context() const {
    StarContext c;
    c.home = home_.path();
    c.store = platform::Preferences(home_.path());
    c.gh.reset();
    c.vercel.reset();
    return c;
  }
  // The light the feed gives the next computation.
  void feedSays(const char* indicator) { indicator_ = indicator; }
  size_t computations() { return feed_.requests().size(); }
  void writeStarsFile(double ago, const json& stars) {
    home_.write(starsCachePath(home_.path()).lexically_relative(home_.path()),
                compactJSON({{"salvata", nowSeconds() - ago}, {"stelle", stars}}));
  }

  testing::TempHome home_;
  std::atomic<const char*> indicator_ = "none";
  testing::LoopbackServer feed_{
      [this](const testing::Request&) {
        return testing::Reply{
            200, std::string(R"({"status":{"indicator":")") + indicator_.load() + R"("}})"};
      },
      testing::Serving::kConcurrently};
  std::atomic<double> clock_ = 1000;
};

std::string lightOf(const json& list) { return list.size() == 1 ? list[0].value("luce", "") : ""; }

TEST_F(SceneStarMemory, ServesMemoryForFiveMinutesThenTheFileThenAFreshComputation) {
  StarMemory memory(context(), [this] { return clock_.load(); });
  // Nothing anywhere: computed, stored in the file.
  json first = memory.starsJSON(false);
  EXPECT_EQ(lightOf(first), "ok");
  EXPECT_EQ(computations(), 1u);
  EXPECT_EQ(loadStarsCache(home_.path()), first);

  // Within 300 seconds the memory answers without reading the file.
  writeStarsFile(60, json::array({{{"id", "dal-file"}}}));
  clock_ = clock_ + 299;
  EXPECT_EQ(memory.starsJSON(false), first);

  // From 300 seconds on, a usable file answers and is remembered.
  clock_ = clock_ + 1;
  const json fromFile = memory.starsJSON(false);
  EXPECT_EQ(fromFile, json::array({{{"id", "dal-file"}}}));
  fs::remove(starsCachePath(home_.path()));
  EXPECT_EQ(memory.starsJSON(false), fromFile);
  EXPECT_EQ(computations(), 1u);

  // A file older than half an hour is not usable once the memory has expired.
  writeStarsFile(31 * 60, json::array({{{"id", "vecchio"}}}));
  clock_ = clock_ + 300;
  feedSays("major");
  EXPECT_EQ(lightOf(memory.starsJSON(false)), "broken");
  EXPECT_EQ(computations(), 2u);

  // Forcing computes whatever is kept; forgetting passes over the file written before it too.
  feedSays("none");
  EXPECT_EQ(lightOf(memory.starsJSON(true)), "ok");
  EXPECT_EQ(computations(), 3u);
  writeStarsFile(29 * 60, json::array({{{"id", "dal-file"}}}));
  memory.forget();
  const json afterForgetting = memory.starsJSON(false);
  EXPECT_EQ(lightOf(afterForgetting), "ok");
  EXPECT_EQ(computations(), 4u);
  EXPECT_EQ(memory.starsJSON(false), afterForgetting);
  EXPECT_EQ(computations(), 4u);
}

TEST_F(SceneStarMemory, ConcurrentRequestsOnEmptyCachesShareOneComputation) {
  StarMemory memory(context());
  std::vector<json> lists(4);
  std::vector<std::thread> threads;
  for (json& list : lists) {
    threads.emplace_back([&memory, &list] { list = memory.starsJSON(false); });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(computations(), 1u);
  for (const json& list : lists) EXPECT_EQ(list, lists[0]);
  EXPECT_EQ(lightOf(lists[0]), "ok");
}

}  // namespace
}  // namespace zirta
