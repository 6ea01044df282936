#include "zirta/scan/scan.h"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "zirta/core/reading_cache.h"
#include "zirta/platform/preferences.h"
#include "zirta/scan/urgency.h"
#include "zirta/sources/calls.h"
#include "zirta/sources/mail.h"
#include "zirta/sources/messages.h"
#include "zirta/sources/whatsapp.h"
#include "zirta/sources/whatsapp_groups.h"

namespace zirta {

namespace {

// Fourteen days: nothing older is ever shown, urgent or not.
constexpr double kMaxHours = 336;

using Reader = std::vector<Debt> (*)(ScanContext&, const SourceStatements&);

std::vector<Debt> readMessages(ScanContext& c, const SourceStatements& s) {
  return messagesDebts(c, s);
}
std::vector<Debt> readWhatsApp(ScanContext& c, const SourceStatements& s) {
  return whatsappDebts(c, s);
}
std::vector<Debt> readGroups(ScanContext& c, const SourceStatements& s) {
  return whatsappGroupDebts(c, s);
}
std::vector<Debt> readMail(ScanContext& c, const SourceStatements& s) { return mailDebts(c, s); }
std::vector<Debt> readCalls(ScanContext& c, const SourceStatements& s) { return callDebts(c, s); }

// The enabled sources, in this fixed order; each keeps its own order of records. The readers
// are independent (each opens its own connection), so they run at once, each with a context of
// its own; their records, problems and read counts are then merged in the same fixed order, so
// that the result is the one of reading them one after the other.
std::vector<Debt> collect(const Settings& settings, ScanContext& context,
                          const SourceStatements& statements) {
  struct Part {
    Reader read;
    ScanContext context;
    std::vector<Debt> debts;
  };
  std::vector<Part> parts;
  for (const auto& [enabled, read] : {std::pair<bool, Reader>{settings.messages, readMessages},
                                      {settings.whatsapp, readWhatsApp},
                                      {settings.groups, readGroups},
                                      {settings.mail, readMail},
                                      {settings.calls, readCalls}}) {
    if (enabled) parts.push_back({read, ScanContext(context.home, context.now), {}});
  }
  {
    std::vector<std::jthread> threads;
    for (size_t i = 1; i < parts.size(); ++i) {
      Part& part = parts[i];
      try {
        threads.emplace_back(
            [&part, &statements] { part.debts = part.read(part.context, statements); });
      } catch (const std::system_error&) {
        // No thread to spare: this source is read here, in its turn.
        part.debts = part.read(part.context, statements);
      }
    }
    if (!parts.empty()) parts[0].debts = parts[0].read(parts[0].context, statements);
  }
  std::vector<Debt> debts;
  for (Part& part : parts) {
    std::move(part.debts.begin(), part.debts.end(), std::back_inserter(debts));
    std::move(part.context.problems.begin(), part.context.problems.end(),
              std::back_inserter(context.problems));
    for (auto& [name, count] : part.context.read) context.read[name] = count;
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

  std::unordered_set<std::string> dismissed;
  if (auto stored = platform::Preferences(context.home).get("lasciati");
      stored && stored->is_array()) {
    for (const auto& k : *stored) {
      if (k.is_string()) dismissed.insert(k.get<std::string>());
    }
  }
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
