/*
 * Turns the last day of the call history into debts, one for each caller whose missed calls have
 * no spoken call after them. callDebts opens the database and the name book; callDebtsIn reads the
 * rows into CallRecords; missedCallDebts groups them by caller key, drops missed calls at or
 * before the caller's last spoken call, and builds a named, counted Debt per caller.
 */
#include "zirta/sources/calls.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "zirta/core/contacts.h"
#include "zirta/core/text_forms.h"
#include "zirta/core/text_rules.h"
#include "zirta/core/time_forms.h"
#include "zirta/core/unicode.h"
#include "zirta/sources/database.h"
#include "zirta/sources/paths.h"
#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;

namespace {

// 86400 seconds, 24 hours.
constexpr double kLookBack = 86400;  // 24 hours
// A phone key of exactly this many code points gets kHomeCountryCode prefixed before the name
// lookup.
constexpr size_t kPhoneKeyLength = 9;
// Numbers the call history stores without a country code are taken to be Italian.
constexpr const char* kHomeCountryCode = "+39";

struct Missed {
  std::vector<double> dates;  // in time order
  std::string name;           // the name stored with the first missed call
};

// An address is matched lower-cased; a number by its last nine digits, however it is written.
std::string callerKey(std::string_view address) {
  // Any address with '@' is treated as an email; everything else goes through phoneKey.
  if (address.find('@') != std::string_view::npos) return lowerCase(address);
  return phoneKey(address);
}

size_t codePoints(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) nextCodePoint(text, i);
  return count;
}

}  // namespace

std::string hhmm(double date) { return localText(date, "%H:%M"); }

std::vector<Debt> callDebts(ScanContext& context, const SourceStatements& statements) {
  std::optional<Database> db = Database::open(callDBPath(context.home), context.problems);
  if (!db) return {};
  return callDebtsIn(*db, contactNames(context.home), context, statements);
}

std::vector<Debt> callDebtsIn(const Database& db, const ContactNames& names, ScanContext& context,
                              const SourceStatements& statements) {
  // The window bound is moved onto the database's clock by subtracting kReferenceDateOffset, then
  // back 86400 seconds.
  const std::string since = decimal(context.now - kReferenceDateOffset - kLookBack);
  std::vector<CallRecord> calls;
  db.query(
      withValues(statements.calls, {{"since", since}}), context.problems, [&](sqlite3_stmt* row) {
        std::string address = str(row, 0).value_or("");
        if (address.empty()) return;
        double date = sqlite3_column_double(row, 2) + kReferenceDateOffset;
        if (!representableMoment(date)) return;  // damage, not a moment
        // A call counts as spoken when either column 3 or column 4 holds 1.
        const bool spoke = sqlite3_column_int64(row, 4) == 1 || sqlite3_column_int64(row, 3) == 1;
        calls.push_back({std::move(address), str(row, 1).value_or(""), date, spoke});
      });
  return missedCallDebts(calls, names, context);
}

std::vector<Debt> missedCallDebts(const std::vector<CallRecord>& calls, const ContactNames& names,
                                  ScanContext& context) {
  std::map<std::string, double> lastContact;
  std::map<std::string, Missed> missed;
  for (const CallRecord& call : calls) {
    std::string key = callerKey(call.address);
    if (call.spoke) {
      // The last spoken call in input order sets the date, replacing any earlier one.
      lastContact[key] = call.date;
      continue;
    }
    auto [entry, added] = missed.try_emplace(key);
    // Only the first missed call of a key sets the stored name.
    if (added) entry->second.name = call.name;
    entry->second.dates.push_back(call.date);
  }
  // Counts callers with at least one missed call, not missed calls.
  context.read[kChannelCalls] += static_cast<int64_t>(missed.size());

  std::vector<Debt> debts;
  for (const auto& [key, entry] : missed) {
    std::vector<double> pending = entry.dates;
    if (auto last = lastContact.find(key); last != lastContact.end()) {
      // Missed at 10:00 and 11:00 with a spoken call at 10:30 leaves only 11:00 pending.
      std::erase_if(pending, [&](double d) { return d <= last->second; });
    }
    if (pending.empty()) continue;

    std::string name = entry.name;
    if (name.empty()) {
      std::string lookup = key;
      // Key "331234567" has nine code points, so the lookup uses "+39331234567"; email keys are
      // never prefixed.
      if (key.find('@') == std::string::npos && codePoints(key) == kPhoneKeyLength) {
        lookup = kHomeCountryCode + key;
      }
      name = displayName(lookup, names);
    }
    std::string time = hhmm(pending.back());
    // Three pending calls, the last at 11:05, fill kCalledMany with "3" and "11:05"; one call uses
    // kCalledOnce with the time alone.
    std::string text = pending.size() == 1 ? texts::fill(texts::kCalledOnce, {time})
                                           : texts::fill(texts::kCalledMany,
                                                         {std::to_string(pending.size()), time});

    Debt debt;
    debt.channel = kChannelCalls;
    debt.who = clean(name);
    debt.text = std::move(text);
    // The debt is dated by its first pending call, while its text shows the time of the last.
    debt.date = pending.front();
    debt.asks = true;
    debt.unread = static_cast<int64_t>(pending.size());
    debt.handle = key;
    debts.push_back(std::move(debt));
  }
  return debts;
}

}  // namespace zirta
