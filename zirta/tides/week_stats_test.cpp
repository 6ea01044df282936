/*
 * Tests weekStats and weekCommand on fixture homes whose message databases, mail and preference
 * store each test fills itself. Dates are built from kNow, so the seven-day cutoff and the
 * interval edges can be hit exactly. Most cases build their own FixtureHome; the source test
 * shares one home and changes only the settings.
 */
#include "zirta/tides/week_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "testing/fixture_home.h"
#include "testing/private_bus.h"
#include "zirta/core/json_text.h"
#include "zirta/platform/preferences.h"
#include "zirta/silence/silence.h"
#include "zirta/tides/wave_alerts.h"

namespace zirta {
namespace {

using testing::FixtureHome;

constexpr double kHour = 3600;
constexpr double kDay = 86400;

// Floored to a whole second, so every date built from it is a whole number of seconds.
const double kNow = std::floor(nowSeconds());

// One incoming message in each channel at `date`, plus what never counts: the user's own
// messages, a reaction, a status update, a deleted mail and a mail outside the inbox.
void addOneOfEach(FixtureHome& home, double date) {
  // Of these three only "ciao" counts: the user's own message and the reaction of associated type
  // 2000 are left out.
  home.addChat("+393331112222", {{.text = "ciao", .date = date},
                                 {.text = "mio", .date = date, .fromMe = true},
                                 {.text = "reazione", .date = date, .associatedType = 2000}});
  // The one-to-one chat counts its incoming message but not the user's own.
  home.addWhatsAppChat(
      {.jid = "393334445555@s.whatsapp.net"},
      {{.text = "uno a uno", .date = date}, {.text = "mio", .date = date, .fromMe = true}});
  // A group session (type 1) counts, giving WhatsApp two arrivals per date with the chat above.
  home.addWhatsAppChat({.jid = "1203630@g.us", .sessionType = 1},
                       {{.text = "gruppo", .date = date, .member = "Luca"}});
  // A session of type 3 is left out by the query.
  home.addWhatsAppChat({.jid = "status@broadcast", .sessionType = 3},
                       {{.text = "stato", .date = date}});
  // Only this inbox mail counts; the deleted and the archived ones do not.
  home.addMail({.from = "anna@example.com", .subject = "posta", .date = date});
  home.addMail({.from = "anna@example.com", .subject = "cestinata", .date = date, .deleted = true});
  home.addMail({.from = "anna@example.com",
                .subject = "archiviata",
                .date = date,
                .mailboxes = {"Archivio"}});
}

TEST(WeekStats, CountsTheIncomingMessagesOfTheWeekFromTheEnabledSources) {
  FixtureHome home;
  addOneOfEach(home, kNow - 2 * kHour);
  // Eight days old, before the cutoff, so it adds nothing to any case.
  addOneOfEach(home, kNow - 8 * kDay);  // too old
  struct Case {
    const char* name;
    bool messages, whatsapp, groups, mail;
    int64_t expected;
  } cases[] = {
      {"every source", true, true, true, true, 4},
      {"Messages only", true, false, false, false, 1},
      // Either WhatsApp switch reads the whole database, one-to-one chats and groups.
      {"WhatsApp groups only", false, false, true, false, 2},
      {"WhatsApp chats only", false, true, false, false, 2},
      {"Mail only, inbox only", false, false, false, true, 1},
      {"nothing", false, false, false, false, 0},
  };
  // Every source gives 1 from Messages, 2 from WhatsApp and 1 from Mail, so 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.messages = c.messages;
    s.whatsapp = c.whatsapp;
    s.groups = c.groups;
    s.mail = c.mail;
    EXPECT_EQ(weekStats(s, home.path(), kNow).arrived, c.expected);
  }
}

TEST(WeekStats, CountsWhatArrivedInsideTheSilenceIntervals) {
  // A closed interval [start, end) of ten hours two days ago, and an open one from an hour ago.
  const double start = kNow - 2 * kDay;
  const double end = start + 10 * kHour;
  const double open = kNow - kHour;
  struct Case {
    const char* name;
    double date;
    bool inside;
  } cases[] = {
      {"at the start", start, true},
      {"in the middle", start + 5 * kHour, true},
      {"one second before the end", end - 1, true},
      {"at the end", end, false},
      {"between intervals", end + kHour, false},
      {"in the open interval", kNow - 60, true},
      {"before the open interval", open - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each date is tried in each store separately, so every store's time conversion meets the
    // interval edges.
    for (testing::Store channel :
         {testing::Store::Messages, testing::Store::WhatsApp, testing::Store::Mail}) {
      FixtureHome home;
      if (channel == testing::Store::Messages)
        home.addChat("+39333", {{.text = "x", .date = c.date}});
      if (channel == testing::Store::WhatsApp) {
        home.addWhatsAppChat({.jid = "39333@s.whatsapp.net"}, {{.text = "x", .date = c.date}});
      }
      if (channel == testing::Store::Mail) home.addMail({.from = "a@example.com", .date = c.date});
      // Among the stored entries, the one-element array and the string are skipped. [open, 0]
      // stays open up to kNow.
      EXPECT_TRUE(platform::Preferences(home.path())
                      .set(kSilenceIntervalsKey,
                           json::array({json::array({start, end}), json::array({open, 0}),
                                        json::array({kNow - kDay}), "rotto"})));
      const Week week = weekStats(Settings(), home.path(), kNow);
      EXPECT_EQ(week.arrived, 1);
      EXPECT_EQ(week.duringSilence, c.inside ? 1 : 0);
    }
  }
}

// In the first case ten messages one minute apart fall in [start, start + 1h) and two more arrive
// in the last minutes: 12 arrived, 10 in silence. With 3 waves that gives (10 − 3) × 2 = 14
// minutes. Without intervals nothing is silenced, so minutes stay 0.
TEST(WeekStats, GivesBackMinutesForSilencedMessagesBeyondTheWaves) {
  struct Case {
    const char* name;
    int inSilence;
    int outside;
    int waves;
    bool recordIntervals;
    int minutesPer;
    Week expected;
  } cases[] = {
      {"ten silenced, three waves", 10, 2, 3, true, 2, {12, 10, 3, 14}},
      {"more waves than silenced messages", 2, 0, 3, true, 2, {2, 2, 3, 0}},
      {"no interval recorded", 0, 5, 1, false, 3, {5, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureHome home;
    const double start = kNow - 3 * kDay;
    std::vector<testing::ChatMessage> messages;
    for (int i = 0; i < c.inSilence; ++i) messages.push_back({.text = "x", .date = start + i * 60});
    for (int i = 0; i < c.outside; ++i) messages.push_back({.text = "x", .date = kNow - 60 - i});
    home.addChat("+39333", messages);
    platform::Preferences store(home.path());
    if (c.recordIntervals) {
      EXPECT_TRUE(
          store.set(kSilenceIntervalsKey, json::array({json::array({start, start + kHour})})));
    }
    // kNow − 7 days equals the cutoff, and waves count only when strictly later.
    json log = json::array({kNow - 7 * kDay - 1, kNow - 7 * kDay});  // outside the window
    for (int i = 0; i < c.waves; ++i) log.push_back(kNow - kDay + i);
    EXPECT_TRUE(store.set(kWaveLogKey, log));
    Settings s;
    s.minutesPer = c.minutesPer;
    EXPECT_EQ(weekStats(s, home.path(), kNow), c.expected);
  }
}

// chat.db is not a database, the intervals are a string and the log is an object. Only the
// WhatsApp message counts, giving {1, 0, 0, 0}.
TEST(WeekStats, UnreadableStoresCountNothing) {
  FixtureHome home;
  home.write("Library/Messages/chat.db", "non è un database");
  home.addWhatsAppChat({.jid = "39333@s.whatsapp.net"}, {{.text = "x", .date = kNow - 60}});
  platform::Preferences store(home.path());
  EXPECT_TRUE(store.set(kSilenceIntervalsKey, "rotto"));
  EXPECT_TRUE(store.set(kWaveLogKey, json::object()));
  EXPECT_EQ(weekStats(Settings(), home.path(), kNow), (Week{1, 0, 0, 0}));
}

// Messages counts two arrivals (the nine-day one is too old) and WhatsApp one; mail is switched
// off. The open interval from three hours ago holds the messages at −2h and −90 minutes but not
// the one at −5h, so 2 in silence. With one wave, (2 − 1) × 5 gives 5 minutes.
TEST(WeekCommand, PrintsTheWeekAndTheStateOfSilenceShortcutsAndModel) {
  FixtureHome home;
  const double now = nowSeconds();
  home.addChat("+39333", {{.text = "nel silenzio", .date = now - 2 * kHour},
                          {.text = "fuori", .date = now - 5 * kHour},
                          {.text = "vecchio", .date = now - 9 * kDay}});
  home.addWhatsAppChat({.jid = "39333@s.whatsapp.net"},
                       {{.text = "nel silenzio", .date = now - 90 * 60}});
  home.addMail({.from = "a@example.com", .date = now - 4 * kHour});
  platform::Preferences store(home.path());
  EXPECT_TRUE(
      store.update({{kSilenceIntervalsKey, json::array({json::array({now - 3 * kHour, 0})})},
                    {kWaveLogKey, json::array({now - kHour})},
                    {"minutesPer", 5},
                    {"mail", false},
                    // A model server nobody listens on.
                    {"modelloLocale", "http://127.0.0.1:9/v1"}}));
  std::ostringstream out;
  // kShortcuts makes the second line report shortcuts; in this fixture Do Not Disturb is
  // unreadable and the shortcuts are missing.
  EXPECT_EQ(weekCommand(out, home.path(), SilenceSwitch::kShortcuts), 0);
  EXPECT_EQ(out.str(),
            "arrivati 3, nel silenzio 2, onde 1, minuti restituiti 5\n"
            "Non disturbare: non leggibile, scorciatoie: mancanti, modello: non disponibile\n");
  // On a desktop with no notification server, the desktop found instead of the shortcuts.
  testing::PrivateBus bus;
  // The desktop part runs only when a private bus could be started.
  if (bus.started()) {
    testing::ScopedBusAddress use(bus.address());
    std::ostringstream desktop;
    EXPECT_EQ(weekCommand(desktop, home.path(), SilenceSwitch::kDesktop), 0);
    EXPECT_EQ(desktop.str(),
              "arrivati 3, nel silenzio 2, onde 1, minuti restituiti 5\n"
              "Non disturbare: non leggibile, desktop: non supportato, modello: non disponibile\n");
  }

  // With an assertions file holding one record, Do Not Disturb now reads as on.
  home.write("Library/DoNotDisturb/DB/Assertions.json",
             R"({"data": [{"storeAssertionRecords": [{}]}]})");
  std::ostringstream again;
  // Only the Do Not Disturb part of the output is checked here, not the exit status.
  weekCommand(again, home.path(), SilenceSwitch::kShortcuts);
  EXPECT_NE(again.str().find("Non disturbare: acceso, "), std::string::npos) << again.str();
}

}  // namespace
}  // namespace zirta
