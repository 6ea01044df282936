/*
 * Tests alertWaves against a real listener on the socket at trelvoSocketPath, in a short temporary
 * home, checking both the notifications received and what the preference store holds afterwards.
 * Debts are dated relative to the fixed kNow, so each debt's age in seconds decides whether it is
 * fresh under kFreshWaveSeconds. Several tests call alertWaves more than once on the same home, so
 * the keys remembered by one call decide what the next call alerts.
 */
#include "zirta/tides/wave_alerts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "testing/unix_listener.h"
#include "zirta/core/json_text.h"
#include "zirta/core/text_forms.h"
#include "zirta/platform/preferences.h"
#include "zirta/tides/notify.h"

namespace zirta {
namespace {

// A fixed moment, so every debt date and every logged time can be compared exactly.
constexpr double kNow = 1'800'000'000;

Debt debt(const std::string& channel, const std::string& who, const std::string& text,
          double ageSeconds, int64_t unread = 1) {
  // The date is kNow minus the age, so an age of 600 means a message ten minutes old.
  Debt d{.channel = channel, .who = who, .text = text, .date = kNow - ageSeconds, .asks = false};
  d.unread = unread;
  return d;
}

// A home with a short path, so that Trelvo's socket path fits a socket address, and Trelvo
// listening there.
class TrelvoHome {
 public:
  // mkdtemp replaces the XXXXXX in place, which needs the writable buffer of pattern. Without a
  // home no test can run, hence the abort. The listener exists before any alert, and alerts
  // targets kTrelvo so that deliver sends there.
  TrelvoHome() {
    std::string pattern = "/tmp/zt-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    listener_.emplace(trelvoSocketPath(path_));
    settings_.alerts = AlertTarget::kTrelvo;
  }
  // The listener is reset first so its socket closes before the directory is removed. The
  // error_code overload keeps the destructor from throwing.
  ~TrelvoHome() {
    listener_.reset();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  const std::filesystem::path& path() const { return path_; }
  const Settings& settings() const { return settings_; }
  platform::Preferences store() const { return platform::Preferences(path_); }

  // The title and body of every alert Trelvo got, waiting up to `seconds` for `count` of them.
  std::vector<std::pair<std::string, std::string>> alerts(size_t count, double seconds) {
    // waitFor returns what arrived within the time limit, possibly fewer than count. That is how
    // the tests prove an extra alert never came.
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& bytes : listener_->waitFor(count, seconds)) {
      out.push_back(testing::trelvoAlert(bytes));
    }
    return out;
  }

 private:
  std::filesystem::path path_;
  // Optional so it can be built after path_ is known and reset explicitly in the destructor.
  std::optional<testing::UnixListener> listener_;
  Settings settings_;
};

// A non-empty urgent reason is what makes alertWaves treat the debt as a wave.
Debt wave(const std::string& who, const std::string& reason, double ageSeconds,
          const std::string& text = "ciao") {
  Debt d = debt(kChannelMessages, who, text, ageSeconds);
  d.urgent = reason;
  return d;
}

// The second call, two minutes later, finds the key already stored and sends nothing. Asking for
// two alerts within a second therefore still yields one. Bruno's debt has no urgent reason, so it
// is neither alerted nor remembered.
TEST(AlertWaves, AlertsANewWaveOnceAndLogsIt) {
  TrelvoHome home;
  const std::string text =
      "Mi serve subito la firma sul contratto di affitto, il notaio aspetta da "
      "stamattina";
  const std::vector<Debt> debts = {debt(kChannelMessages, "Bruno", "tutto bene?", 600),
                                   wave("Anna", "scrive «subito»", 600, text)};
  EXPECT_TRUE(alertWaves(debts, home.settings(), home.path(), kNow));
  EXPECT_TRUE(alertWaves(debts, home.settings(), home.path(), kNow + 120));

  const auto alerts = home.alerts(2, 1);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].first, "Onda anomala · Anna");
  // The body ends with the text cut by shortText to 60 characters. The next check confirms the
  // text is longer than that, so the cut really happened.
  EXPECT_EQ(alerts[0].second, "Anna: scrive «subito» — " + shortText(text, 60));
  EXPECT_NE(alerts[0].second, "Anna: scrive «subito» — " + text);
  EXPECT_EQ(home.store().get(kWaveLogKey), json::array({kNow}));
  EXPECT_EQ(home.store().get(kAlertedWavesKey), json::array({debts[1].key()}));
}

// Five fresh waves in one call: the title counts all five, the body lists only Anna, Bruno and
// Carla, and Anna's asksWhat replaces her text. The log gets one kNow per wave, so five entries.
TEST(AlertWaves, ManyWavesMakeOneAlertNamingTheFirstThree) {
  TrelvoHome home;
  std::vector<Debt> debts = {wave("Anna", "persona importante", 60),
                             wave("Bruno", "scadenza oggi", 120, "entro le 18 il preventivo"),
                             wave("Carla", "ti ha chiamato 3 volte", 180),
                             wave("Dario", "scrive «aiuto»", 240),
                             wave("Elsa", "scrive «sos»", 300)};
  debts[0].asksWhat = "Se passi a prendere i bambini";
  EXPECT_TRUE(alertWaves(debts, home.settings(), home.path(), kNow));

  const auto alerts = home.alerts(1, 3);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].first, "5 onde anomale");
  EXPECT_EQ(alerts[0].second,
            "Anna: persona importante — Se passi a prendere i bambini\n"
            "Bruno: scadenza oggi — entro le 18 il preventivo\n"
            "Carla: ti ha chiamato 3 volte — ciao");
  EXPECT_EQ(home.store().get(kWaveLogKey), json::array({kNow, kNow, kNow, kNow, kNow}));
}

// Neither wave is fresh at kNow. Seven hours is past the limit, and exactly six hours fails the
// strict comparison now − date < 21600. Both keys are still stored, so the second call, when the
// ages fall inside the limit, finds them known and alerts neither.
TEST(AlertWaves, AWaveTooOldWhenFirstSeenIsNeverAlerted) {
  TrelvoHome home;
  const std::vector<Debt> late = {wave("Anna", "scrive «urgente»", 7 * 3600),
                                  wave("Bruno", "scrive «asap»", 6 * 3600)};
  EXPECT_TRUE(alertWaves(late, home.settings(), home.path(), kNow));
  // Even at a moment when the messages would be fresh, they are remembered.
  EXPECT_TRUE(alertWaves(late, home.settings(), home.path(), kNow - 6.5 * 3600));

  EXPECT_TRUE(home.alerts(1, 0.5).empty());
  // No wave was alerted, so the wave log key was never written.
  EXPECT_FALSE(home.store().get(kWaveLogKey));
  EXPECT_EQ(home.store().get(kAlertedWavesKey), json::array({late[0].key(), late[1].key()}));
}

// Before the call there are 300 keys with Carla's first. Remembering Anna and Bruno and moving
// Carla to the end makes 302, and trimming to 300 drops vecchia-1 and vecchia-2. The log of 499
// plus two new entries makes 501, so the oldest entry, kNow − 86400, is dropped.
TEST(AlertWaves, KeepsTheMostRecentKeysAndLogEntries) {
  TrelvoHome home;
  const std::vector<Debt> debts = {wave("Anna", "scrive «help»", 60),
                                   wave("Bruno", "scrive «sos»", 60),
                                   wave("Carla", "scrive «sos»", 60)};
  // Carla's wave was alerted long ago and is urgent still: it is the last to be forgotten.
  json keys = json::array({debts[2].key()});
  for (int i = 1; i < 300; ++i) keys.push_back("vecchia-" + std::to_string(i));
  json log = json::array();
  for (int i = 0; i < 499; ++i) log.push_back(kNow - 86400 - i);
  EXPECT_TRUE(home.store().update({{kAlertedWavesKey, keys}, {kWaveLogKey, log}}));

  EXPECT_TRUE(alertWaves(debts, home.settings(), home.path(), kNow));
  // Anna and Bruno are new and fresh but share one notification. Carla was known, so she is not
  // alerted.
  ASSERT_EQ(home.alerts(1, 3).size(), 1u);

  const json kept = *home.store().get(kAlertedWavesKey);
  ASSERT_EQ(kept.size(), 300u);
  EXPECT_EQ(kept[0], "vecchia-3");
  EXPECT_EQ(kept[297], debts[0].key());
  EXPECT_EQ(kept[298], debts[1].key());
  EXPECT_EQ(kept[299], debts[2].key());
  const json logged = *home.store().get(kWaveLogKey);
  ASSERT_EQ(logged.size(), 500u);
  EXPECT_EQ(logged[0], kNow - 86400 - 1);
  EXPECT_EQ(logged[498], kNow);
  EXPECT_EQ(logged[499], kNow);
}

}  // namespace
}  // namespace zirta
