#include "zirta/scan/scan.h"

#include <algorithm>
#include <set>

#include "zirta/core/reading_cache.h"
#include "zirta/core/stored_lists.h"
#include "zirta/core/text_forms.h"
#include "zirta/platform/preferences.h"
#include "zirta/scan/urgency.h"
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

// The enabled readers, in the store table's fixed order; each keeps its own order of records.
std::vector<Debt> collect(const Settings& settings, ScanContext& context,
                          const SourceStatements& statements) {
  const std::set<std::string> off =
      storedSet(platform::Preferences(context.home), kMailStoresOffKey);
  std::vector<Debt> debts;
  auto add = [&](std::vector<Debt> more) {
    for (Debt& d : more) boundOutsideText(d);
    debts.insert(debts.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
  };
  for (const MessageStore& store : messageStores()) {
    for (const StoreFeed& feed : store.feeds) {
      if (feed.channel == std::string_view(kChannelMail) && off.contains(store.id)) continue;
      if (feedEnabled(feed, settings)) add(feed.debts(context, statements));
    }
  }
  return debts;
}

}  // namespace

Scan scan(const Settings& settings, ScanContext context, const SourceStatements& statements) {
  std::vector<Debt> records = collect(settings, context, statements);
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
  result.date = nowSeconds();
  return result;
}

Scan scan(const Settings& settings) { return scan(settings, ScanContext()); }

}  // namespace zirta
