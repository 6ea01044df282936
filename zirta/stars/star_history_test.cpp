/*
 * Checks the star history through temporary homes. It covers recordHistory's spacing and pruning,
 * its compact output, and its handling of malformed and unreadable files. It also covers
 * historyFrom's filtering, the opening, raising, closing and ordering of incidents, and the
 * fortnight strip and count. Most tests write a file, make one call and read the result back
 * through loadHistory. Table-driven cases carry SCOPED_TRACE so a failure names its case.
 */
#include "zirta/stars/star_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/temp_home.h"
#include "zirta/platform/files.h"

namespace zirta {
namespace {

using nlohmann::json;

// 2027-01-15 10:00 UTC.
constexpr double kTen = 1'800'000'000;
constexpr double kMinute = 60;

// Only id and light matter to recordHistory; name is filled so the beacon is complete.
Beacon star(const std::string& id, Light light) {
  Beacon b;
  b.id = id;
  b.name = id;
  b.light = light;
  return b;
}

// A missing file reads as the empty text.
std::string fileText(const testing::TempHome& home) {
  return platform::readFile(historyPath(home.path())).value_or("");
}

// The "t" of every snapshot in the file.
std::vector<double> times(const testing::TempHome& home) {
  std::vector<double> found;
  // at("t") throws if a snapshot lacks "t", which recordHistory's pruning never leaves.
  for (const json& snapshot : loadHistory(home.path())) found.push_back(snapshot.at("t"));
  return found;
}

TEST(RecordHistory, KeepsAtMostOneSnapshotInTenMinutesAndForgetsAfterFourteenDays) {
  struct Case {
    const char* what;
    std::string before;  // the file's text before the refresh; empty: no file
    double now;
    std::vector<double> after;
  };
  // std::to_string writes six decimals, e.g. "1800000000.000000", which is still a JSON number.
  const std::string recent = R"([{"t":)" + std::to_string(kTen) + R"(,"s":{}}])";
  // The history keeps 14 days (1209600 seconds): the snapshot 15 days back is dropped and the one
  // 13 days back survives.
  const std::string old = R"([{"t":)" + std::to_string(kTen - 15 * 86400) + R"(,"s":{}},)" +
                          R"({"t":)" + std::to_string(kTen - 13 * 86400) + R"(,"s":{}}])";
  // The last snapshot is an hour after `now`, so it neither blocks the new one nor survives the
  // pruning.
  const std::string future = R"([{"t":)" + std::to_string(kTen) + R"(,"s":{}},)" + R"({"t":)" +
                             std::to_string(kTen + 3600) + R"(,"s":{}}])";
  // A snapshot without "t", one with a text "t" and the bare 7 all vanish, while the one an hour
  // old stays.
  const std::string untimed =
      R"([{"s":{}},{"t":"ieri","s":{}},7,{"t":)" + std::to_string(kTen - 3600) + R"(,"s":{}}])";
  // In the five-minute case nothing is written, so only the old time remains. Exactly ten minutes
  // is not too soon.
  const Case cases[] = {
      {"no file yet", "", kTen, {kTen}},
      {"five minutes after the last", recent, kTen + 5 * kMinute, {kTen}},
      {"fifteen minutes after the last", recent, kTen + 15 * kMinute, {kTen, kTen + 15 * kMinute}},
      {"exactly ten minutes after the last",
       recent,
       kTen + 10 * kMinute,
       {kTen, kTen + 10 * kMinute}},
      {"a snapshot fifteen days old", old, kTen, {kTen - 13 * 86400, kTen}},
      // A clock that was an hour ahead neither stops the recording nor stays in the file.
      {"a last snapshot dated in the future",
       future,
       kTen + 5 * kMinute,
       {kTen, kTen + 5 * kMinute}},
      {"snapshots without a numeric time", untimed, kTen, {kTen - 3600, kTen}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempHome home;
    // An empty `before` leaves the home without a history file.
    if (!c.before.empty()) {
      ASSERT_TRUE(platform::writeFileAtomically(historyPath(home.path()), c.before));
    }
    recordHistory({star("github", Light::kOk)}, home.path(), c.now);
    EXPECT_EQ(times(home), c.after);
  }
}

TEST(RecordHistory, WritesOneCompactSnapshotOfEveryStarsLight) {
  testing::TempHome home;
  // The duplicate "github" shows the later beacon winning. Keys come out sorted, "s" before "t",
  // and 0.25 survives exactly.
  recordHistory({star("github", Light::kWarn), star("stripe", Light::kOk),
                 star("github", Light::kBroken), star("render", Light::kQuiet)},
                home.path(), kTen + 0.25);
  // Compact text with no spaces, holding the single new snapshot.
  EXPECT_EQ(fileText(home),
            R"([{"s":{"github":"broken","render":"quiet","stripe":"ok"},"t":1800000000.25}])");
}

TEST(RecordHistory, KeepsAMalformedFileAsideAndNeverWritesOverOneItCannotRead) {
  testing::TempHome home;
  const std::filesystem::path path = historyPath(home.path());
  // A top-level object is not an array, so the file counts as malformed.
  ASSERT_TRUE(platform::writeFileAtomically(path, R"({"t": 1})"));
  EXPECT_EQ(loadHistory(home.path()), json::array());
  recordHistory({star("github", Light::kOk)}, home.path(), kTen);
  // The kept copy holds the old text byte for byte, while the history itself now holds only the
  // new snapshot.
  EXPECT_EQ(platform::readFile(path.string() + ".corrupt"), R"({"t": 1})");
  EXPECT_EQ(times(home), std::vector<double>{kTen});

  // A second malformed file never replaces the first copy.
  ASSERT_TRUE(platform::writeFileAtomically(path, "[{"));
  recordHistory({star("github", Light::kOk)}, home.path(), kTen + 3600);
  EXPECT_EQ(platform::readFile(path.string() + ".corrupt"), R"({"t": 1})");
  // The second malformed file is still replaced by the new snapshot alone.
  EXPECT_EQ(times(home), std::vector<double>{kTen + 3600});

  std::filesystem::remove(path);
  // A FIFO at the path is not a regular file; recordHistory must leave it there instead of
  // replacing it.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  recordHistory({star("github", Light::kOk)}, home.path(), kTen + 7200);
  EXPECT_TRUE(std::filesystem::is_fifo(path));
}

TEST(LoadHistory, GivesTheSnapshotObjectsOfAnArrayAndNothingOfAnythingElse) {
  // Only the objects of a top-level array come through, even incomplete ones such as {"t": 3}.
  const std::pair<const char*, json> cases[] = {
      {"", json::array()},
      {"nonsense", json::array()},
      {R"({"t": 1, "s": {}})", json::array()},
      {R"([1, "due", [], {"t": 3}, null, {"s": 4}])", json::parse(R"([{"t": 3}, {"s": 4}])")},
  };
  for (const auto& [text, snapshots] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(historyFrom(text), snapshots);
  }
}

TEST(Incidents, FollowEachStarsTroubleFromItsStartToItsEnd) {
  const double t0 = kTen, t10 = kTen + 10 * kMinute, t20 = kTen + 20 * kMinute,
               t30 = kTen + 30 * kMinute;
  auto snapshot = [](double t, json s) { return json{{"t", t}, {"s", std::move(s)}}; };
  struct Case {
    const char* what;
    json snapshots;
    json incidents;
  };
  // In the fifth case the t10 snapshot holds the number 3 and the t20 one holds an array, so both
  // are skipped, and b's warn from t0 lasts until t30.
  const Case cases[] = {
      {"warn, broken, then ok: one broken incident",
       {snapshot(t0, {{"vercel", "warn"}}), snapshot(t10, {{"vercel", "broken"}}),
        snapshot(t20, {{"vercel", "broken"}}), snapshot(t30, {{"vercel", "ok"}})},
       {{{"id", "vercel"}, {"da", t0}, {"a", t30}, {"luce", "broken"}}}},
      {"broken, then warn: stays broken, still open",
       {snapshot(t0, {{"github", "broken"}}), snapshot(t10, {{"github", "warn"}})},
       {{{"id", "github"}, {"da", t0}, {"a", nullptr}, {"luce", "broken"}}}},
      {"two stars: the later start first; off and quiet end trouble",
       {snapshot(t0, {{"render", "warn"}, {"stripe", "ok"}}),
        snapshot(t10, {{"render", "off"}, {"stripe", "broken"}}),
        snapshot(t20, {{"stripe", "quiet"}})},
       {{{"id", "stripe"}, {"da", t10}, {"a", t20}, {"luce", "broken"}},
        {{"id", "render"}, {"da", t0}, {"a", t10}, {"luce", "warn"}}}},
      {"a star missing from later snapshots stays open; a second incident of the same star",
       {snapshot(t0, {{"neon", "warn"}, {"fly", "warn"}}), snapshot(t10, {{"fly", "ok"}}),
        snapshot(t20, {{"fly", "broken"}})},
       {{{"id", "fly"}, {"da", t20}, {"a", nullptr}, {"luce", "broken"}},
        {{"id", "fly"}, {"da", t0}, {"a", t10}, {"luce", "warn"}},
        {{"id", "neon"}, {"da", t0}, {"a", nullptr}, {"luce", "warn"}}}},
      {"snapshots without a numeric time, an s that is not an object of texts, non-objects",
       {json{{"s", {{"a", "broken"}}}}, snapshot(t0, {{"b", "warn"}}),
        json{{"t", "dopo"}, {"s", {{"b", "ok"}}}}, snapshot(t10, {{"b", "ok"}, {"c", 3}}),
        snapshot(t20, json::array({"b", "ok"})), 42, snapshot(t30, {{"b", "ok"}})},
       {{{"id", "b"}, {"da", t0}, {"a", t30}, {"luce", "warn"}}}},
      {"not an array", json{{"t", t0}}, json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(incidents(c.snapshots), c.incidents);
  }
}

// Noon of the local day `daysBack` days before the day of `now`, at `hour`.
double localMoment(double now, int daysBack, int hour) {
  // mktime normalises a tm_mday below 1 and also accepts a negative daysBack, which gives a later
  // day. tm_isdst = -1 lets it pick the summer time in force on that day.
  std::time_t t = static_cast<std::time_t>(now);
  std::tm day{};
  localtime_r(&t, &day);
  day.tm_mday -= daysBack;
  day.tm_hour = hour;
  day.tm_min = 0;
  day.tm_sec = 0;
  day.tm_isdst = -1;
  return static_cast<double>(std::mktime(&day));
}

TEST(Fortnight, MarksEachDayWithItsWorstLightAndCountsTheIncidentsInIt) {
  // `now` is 09:00 local. A snapshot at 23:00 of day 0 is later than `now` but still falls in
  // today's bucket, which ends at tomorrow's midnight.
  const double now = localMoment(1'800'000'000, 0, 9);
  auto at = [&](int daysBack, int hour, const char* light) {
    // "web" is always ok, so the results show that other stars leave "api"'s marks alone.
    return json{{"t", localMoment(now, daysBack, hour)}, {"s", {{"api", light}, {"web", "ok"}}}};
  };
  struct Case {
    const char* what;
    json snapshots;
    const char* strip;
    int incidents;
  } cases[] = {
      {"no history", json::array(), "··············", 0},
      {"the worst of a day wins; off and quiet alone are no data",
       {at(13, 1, "ok"), at(13, 23, "warn"), at(12, 8, "broken"), at(12, 9, "ok"),
        at(11, 10, "off"), at(10, 10, "quiet"), at(10, 11, "ok"), at(0, 8, "ok")},
       "▲◆·●·········●",
       1},
      {"before the fortnight and after today count nowhere; an incident open since then counts",
       {at(20, 10, "broken"), at(14, 23, "broken"), at(0, 23, "ok"), at(-1, 10, "broken")},
       "·············●",
       2},
      {"odd snapshots and lights are skipped",
       {json{{"t", "ieri"}, {"s", {{"api", "broken"}}}}, json{{"t", localMoment(now, 1, 10)}},
        json{{"t", localMoment(now, 1, 11)}, {"s", {{"api", "viola"}}}},
        json{{"t", localMoment(now, 1, 12)}, {"s", {{"api", 4}}}}, 7},
       "··············",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fortnightStrip(c.snapshots, "api", now), c.strip);
    EXPECT_EQ(fortnightIncidents(c.snapshots, "api", now), c.incidents);
  }
}

}  // namespace
}  // namespace zirta
