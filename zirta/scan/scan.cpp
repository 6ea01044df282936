#include "zirta/scan/scan.h"

#include <algorithm>
#include <set>

#include "zirta/core/reading_cache.h"
#include "zirta/core/stored_lists.h"
#include "zirta/core/text_forms.h"
#include "zirta/platform/preferences.h"
#include "zirta/scan/urgency.h"
#include "zirta/sources/database.h"
#include "zirta/sources/stores.h"

namespace zirta {

namespace {

constexpr double kMaxHours = kDebtWindowSeconds / 3600;

// An address longer than this is no address any application opens.
constexpr size_t kLinkBytes = 4096;

// What the other applications' stores hold is written by strangers: a name, a handle or a text
// of any length is cut before it becomes a key, a stored list's entry or a line of a tide.
void boundOutsideText(Debt& d) {
  d.who = boundedText(d.who);
  d.handle = boundedText(d.handle);
  d.text = boundedText(d.text, kTextGraphemes, kTextBytes);
  if (d.link.size() > kLinkBytes) d.link.clear();
}

// Looks for every store and runs the enabled readers of those that open, in the store table's
// fixed order; each reader keeps its own order of records. A store that does not open adds its
// one problem line; one that is simply absent adds none, unless no enabled store was found at
// all: then every enabled Mac store tells where it was looked for (the others only show in the
// list of stores).
std::vector<Debt> collect(const Settings& settings, ScanContext& context,
                          const SourceStatements& statements, std::vector<StoreOutcome>& outcomes) {
  const std::set<std::string> off =
      storedSet(platform::Preferences(context.home), kMailStoresOffKey);
  std::vector<Debt> debts;
  std::vector<std::string> absent;
  bool anyFound = false;
  for (const MessageStore& store : messageStores()) {
    // A mail store may also be switched off on its own, in the list of mail stores.
    auto feedOn = [&](const StoreFeed& feed) {
      if (feed.channel == std::string_view(kChannelMail) && off.contains(store.id)) return false;
      return feedEnabled(feed, settings);
    };
    StoreOutcome& outcome = outcomes.emplace_back();
    outcome.id = store.id;
    outcome.enabled = std::any_of(store.feeds.begin(), store.feeds.end(), feedOn);
    ScanContext looking(context.home, context.now);
    std::optional<std::filesystem::path> database = store.locate(looking);
    if (database) {
      std::error_code ec;
      outcome.path = database->string();
      outcome.found = std::filesystem::symlink_status(*database, ec).type() !=
                      std::filesystem::file_type::not_found;
    }
    if (!outcome.enabled) continue;
    std::vector<std::string> opening;
    if (!database) {
      outcome.state = StoreState::kAbsent;
      outcome.problem = looking.problems.empty() ? notLocatedProblem(store) : looking.problems[0];
    } else if (!store.locatesDatabase) {
      outcome.state = StoreState::kRead;
    } else if (!Database::open(*database, opening, &outcome.state)) {
      outcome.problem = opening.empty() ? notLocatedProblem(store) : opening[0];
    }
    if (outcome.state == StoreState::kAbsent) outcome.found = false;
    anyFound = anyFound || outcome.found;
    if (outcome.state != StoreState::kRead) {
      if (outcome.found) {
        context.problems.push_back(outcome.problem);
      } else if (store.macStore) {
        absent.push_back(outcome.problem);
      }
      continue;
    }
    auto readCount = [&](const char* key) {
      auto it = context.read.find(key);
      return it == context.read.end() ? int64_t{0} : it->second;
    };
    const size_t problemsBefore = context.problems.size();
    for (const StoreFeed& feed : store.feeds) {
      if (!feedOn(feed)) continue;
      const int64_t before = readCount(feed.readKey);
      std::vector<Debt> more = feed.debts(context, statements);
      for (Debt& d : more) boundOutsideText(d);
      outcome.conversations += readCount(feed.readKey) - before;
      debts.insert(debts.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
    }
    // A store found through another file could not be opened here: its readers' first line,
    // when they read nothing, says why.
    if (!store.locatesDatabase && outcome.conversations == 0 &&
        context.problems.size() > problemsBefore) {
      outcome.state = StoreState::kFailed;
      outcome.problem = context.problems[problemsBefore];
    }
  }
  if (!anyFound) context.problems.insert(context.problems.end(), absent.begin(), absent.end());
  return debts;
}

}  // namespace

Scan scan(const Settings& settings, ScanContext context, const SourceStatements& statements) {
  std::vector<StoreOutcome> outcomes;
  std::vector<Debt> records = collect(settings, context, statements, outcomes);
  const double now = context.now;
  ReadingCache& readings = ReadingCache::of(context.home);
  for (Debt& d : records) d = markUrgent(readWithModel(std::move(d), readings), settings, now);

  std::vector<Debt> kept;
  for (Debt& d : records) {
    double hours = d.hours(now);
    if ((settings.minHours <= hours || !d.urgent.empty()) && hours <= kMaxHours) {
      kept.push_back(std::move(d));
    }
  }
  const size_t keptCount = kept.size();

  const std::set<std::string> dismissed =
      storedSet(platform::Preferences(context.home), kDismissedKey);
  std::erase_if(kept, [&](const Debt& d) {
    if (d.urgent.empty() && !d.asks && (d.closed() || modelSaysNothingAsked(d, readings))) {
      return true;
    }
    return dismissed.contains(d.key());
  });

  std::stable_sort(kept.begin(), kept.end(), [now](const Debt& a, const Debt& b) {
    if (a.urgent.empty() != b.urgent.empty()) return !a.urgent.empty();
    if (a.asks != b.asks) return a.asks;
    return b.hours(now) < a.hours(now);
  });

  Scan result;
  result.closed = static_cast<int64_t>(keptCount - kept.size());
  result.debts = std::move(kept);
  result.read = std::move(context.read);
  result.problems = std::move(context.problems);
  result.stores = std::move(outcomes);
  result.date = nowSeconds();
  return result;
}

Scan scan(const Settings& settings) { return scan(settings, ScanContext()); }

}  // namespace zirta
