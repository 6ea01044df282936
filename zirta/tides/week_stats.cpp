/*
 * Builds the seven-day report. For each enabled message store whose database can be located, a
 * one-column query of incoming message times after a week ago is run, and each value is converted
 * to seconds since 1970. These times are compared with the silence intervals and counted alongside
 * the wave log, both read from the preference store under home. weekStats combines the counts into
 * a Week, and weekCommand prints it followed by a line on Do Not Disturb, the shortcuts or
 * desktop, and the model. A database that cannot be opened or queried, or a stored entry of the
 * wrong shape, counts nothing instead of failing.
 */
#include "zirta/tides/week_stats.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "zirta/agent/engines.h"
#include "zirta/core/json_text.h"
#include "zirta/core/text_forms.h"
#include "zirta/platform/preferences.h"
#include "zirta/silence/desktop_silence.h"
#include "zirta/silence/silence.h"
#include "zirta/sources/database.h"
#include "zirta/sources/stores.h"
#include "zirta/tides/texts.h"
#include "zirta/tides/wave_alerts.h"

namespace zirta {

namespace texts = tide_texts;

namespace {

namespace fs = std::filesystem;

// Seven days of 86400 seconds.
constexpr double kWeekSeconds = 604800;

// Runs one query that yields a single numeric column on the database at `path` and appends
// `toSeconds(row)` for each row. A database that cannot be opened or queried adds nothing.
template <typename Convert>
void collect(const fs::path& path, const std::string& sql, Convert toSeconds,
             std::vector<double>& times) {
  // Error messages are collected and dropped: a failure only means this database counts no
  // arrivals.
  std::vector<std::string> ignored;
  auto db = Database::open(path, ignored);
  if (!db) return;
  // The callback runs once per result row, converting column 0 with the store's own toSeconds.
  db->query(sql, ignored, [&](sqlite3_stmt* row) { times.push_back(toSeconds(row)); });
}

// The incoming messages of a store after a moment: a query of one numeric column and how that
// column reads as seconds since 1970. Stores without a row here count no arrivals.
struct Arrivals {
  std::string_view store;
  std::string (*query)(double since);
  double (*toSeconds)(sqlite3_stmt* row);
};

// Each entry's query and converter use the same time scale, so the cutoff and the values read
// agree. whatsapp stores fractional seconds counted from kReferenceDateOffset, messaggi integer
// nanoseconds from that same offset, and email whole seconds since 1970.
const Arrivals kArrivals[] = {
    {.store = "whatsapp",
     .query =
         [](double since) {
           // Only messages not sent by the user, in sessions of type 0 or 1, count. The tests show
           // one-to-one and group chats counted and a type 3 status update not. The comparison is
           // strict, so a message exactly at since is left out.
           return "SELECT m.ZMESSAGEDATE FROM ZWAMESSAGE m JOIN ZWACHATSESSION c ON c.Z_PK = "
                  "m.ZCHATSESSION\nWHERE m.ZISFROMME = 0 AND c.ZSESSIONTYPE IN (0, 1) AND "
                  "m.ZMESSAGEDATE > " +
                  decimal(since - kReferenceDateOffset);
         },
     .toSeconds =
         [](sqlite3_stmt* row) { return sqlite3_column_double(row, 0) + kReferenceDateOffset; }},
    {.store = "messaggi",
     .query =
         [](double since) {
           // The cutoff is converted to integer nanoseconds after the offset; the cast drops any
           // fraction. associated_message_type = 0 leaves out rows such as the reaction of type
           // 2000 used in the tests.
           const auto nanoseconds = static_cast<int64_t>((since - kReferenceDateOffset) * 1e9);
           return "SELECT date FROM message WHERE is_from_me = 0 AND associated_message_type = 0 "
                  "AND date > " +
                  std::to_string(nanoseconds);
         },
     .toSeconds =
         [](sqlite3_stmt* row) {
           // Nanoseconds are divided back into seconds before the offset is added.
           return static_cast<double>(sqlite3_column_int64(row, 0)) / 1e9 + kReferenceDateOffset;
         }},
    {.store = "email",
     .query =
         [](double since) {
           // Counts mail not marked deleted that carries a label of a mailbox whose url ends in
           // /INBOX, so archived mail is left out. The cutoff is truncated to whole seconds.
           return "SELECT m.date_received FROM messages m WHERE m.deleted = 0 AND m.date_received "
                  "> " +
                  std::to_string(static_cast<int64_t>(since)) +
                  "\nAND EXISTS (SELECT 1 FROM labels l JOIN mailboxes mb ON mb.ROWID = "
                  "l.mailbox_id WHERE l.message_id = m.ROWID AND mb.url LIKE '%/INBOX')";
         },
     .toSeconds =
         [](sqlite3_stmt* row) { return static_cast<double>(sqlite3_column_int64(row, 0)); }},
};

// Times from all enabled stores are appended into one vector, in no particular order. A store id
// unknown to storeById is skipped.
std::vector<double> incomingTimes(const Settings& settings, const fs::path& home, double since) {
  std::vector<double> times;
  for (const Arrivals& arrivals : kArrivals) {
    const MessageStore* store = storeById(arrivals.store);
    if (store == nullptr || !storeEnabled(*store, settings)) continue;
    ScanContext context(home);
    if (std::optional<fs::path> database = store->locate(context)) {
      collect(*database, arrivals.query(since), arrivals.toSeconds, times);
    }
  }
  return times;
}

// The recorded silence intervals as [start, end), an open one ending now.
std::vector<std::pair<double, double>> silenceIntervals(const platform::Preferences& store,
                                                        double now) {
  // Entries that are not arrays starting with two numbers are skipped, and anything after the
  // second element is ignored. A stored value that is not an array yields no intervals.
  std::vector<std::pair<double, double>> intervals;
  const json stored = store.get(kSilenceIntervalsKey).value_or(json::array());
  if (!stored.is_array()) return intervals;
  for (const json& entry : stored) {
    if (!entry.is_array() || entry.size() < 2 || !entry[0].is_number() || !entry[1].is_number()) {
      continue;
    }
    const double end = entry[1].get<double>();
    // An end of 0 marks an interval still open, so [open, 0] becomes [open, now].
    intervals.emplace_back(entry[0].get<double>(), end == 0 ? now : end);
  }
  return intervals;
}

// Counts log entries strictly after since. Non-numbers are ignored, and a log that is not an array
// counts 0.
int64_t wavesSince(const platform::Preferences& store, double since) {
  const json log = store.get(kWaveLogKey).value_or(json::array());
  if (!log.is_array()) return 0;
  return std::count_if(log.begin(), log.end(), [&](const json& entry) {
    return entry.is_number() && entry.get<double>() > since;
  });
}

}  // namespace

Week weekStats(const Settings& settings, const fs::path& home, double now) {
  const double since = now - kWeekSeconds;
  const platform::Preferences store(home);
  const auto intervals = silenceIntervals(store, now);
  const std::vector<double> times = incomingTimes(settings, home, since);

  Week week;
  week.arrived = static_cast<int64_t>(times.size());
  // any_of counts a message once even when intervals overlap. The test is half-open: a message at
  // an interval's start is inside, one at its end is not.
  week.duringSilence = std::count_if(times.begin(), times.end(), [&](double t) {
    return std::any_of(intervals.begin(), intervals.end(),
                       [&](const auto& span) { return span.first <= t && t < span.second; });
  });
  week.waves = wavesSince(store, since);
  // Waves are subtracted first and the result floored at zero. For example, 10 silenced and 3
  // waves at 2 minutes each give 14; 2 silenced and 3 waves give 0.
  week.minutes = std::max<int64_t>(week.duringSilence - week.waves, 0) * settings.minutesPer;
  return week;
}

int weekCommand(std::ostream& out, const fs::path& home, SilenceSwitch switcher) {
  const platform::Preferences store(home);
  // The settings come from the store under home, and now defaults to the current time.
  const Week week = weekStats(Settings::current(store), home);
  out << fill(texts::kWeekCounts, {std::to_string(week.arrived), std::to_string(week.duringSilence),
                                   std::to_string(week.waves), std::to_string(week.minutes)})
      << "\n";

  SilenceContext silence;
  silence.home = home;
  silence.switcher = switcher;
  // nullopt means the Do Not Disturb state could not be read, shown as kFocusUnreadable rather
  // than as on or off.
  const std::optional<bool> focus = doNotDisturbOn(silence);
  const char* state = !focus   ? texts::kFocusUnreadable
                      : *focus ? silence_texts::kSilenceOnStatus
                               : silence_texts::kSilenceOffStatus;
  const char* model = modelAvailable(store) ? texts::kModelReady : texts::kModelMissing;
  // When the desktop switches the silence, the line names the desktop found; otherwise it says
  // whether the shortcuts are installed.
  if (silence.switcher == SilenceSwitch::kDesktop) {
    out << fill(texts::kWeekStateDesktop, {state, desktopFound(home).desktop, model}) << "\n";
  } else {
    out << fill(texts::kWeekState,
                {state,
                 shortcutsInstalled(silence) ? texts::kShortcutsPresent : texts::kShortcutsMissing,
                 model})
        << "\n";
  }
  out.flush();
  // The result is 0 on every path, whatever the counts or states.
  return 0;
}

}  // namespace zirta
