/*
 * Turns the user's current Mail index into debts. The thread query, bounded below by `since`,
 * yields rows in this layout: 0 address, 1 sender name, 2 subject, 3 summary, 4 date, 5 unread
 * count, 6 Message-ID and 7 urgency flag. Rows from bulk-looking senders or with unusable dates
 * are dropped, and each remaining row becomes one Debt in threadDebt. After that, the count query
 * fills context.read and the latest-date query may add a staleness line. Both run even when the
 * thread statement fails to prepare, and every failure goes to context.problems.
 */
#include "zirta/sources/mail.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "zirta/core/contacts.h"
#include "zirta/core/percent_encoding.h"
#include "zirta/core/text_forms.h"
#include "zirta/core/text_rules.h"
#include "zirta/core/unicode.h"
#include "zirta/sources/database.h"
#include "zirta/sources/paths.h"
#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;

namespace {

constexpr auto kLookBack = static_cast<int64_t>(kDebtWindowSeconds);
constexpr int64_t kDay = 86400;
// Whole days of silence before warning: 47 hours give 1 day and no line, while 49 hours give 2
// days.
constexpr int64_t kStaleDays = 2;

// Plain substring test on the already lowercased address, so "shop-noreply@x" matches "noreply";
// all the patterns are lowercase.
bool looksLikeBulkSender(std::string_view address) {
  return std::any_of(kMailSenderPatterns.begin(), kMailSenderPatterns.end(),
                     [&](std::string_view p) { return address.find(p) != std::string_view::npos; });
}

// The sender name falls back from the row to the contact name stored under the lowercased address,
// and then to the address itself.
Debt threadDebt(sqlite3_stmt* row, const std::string& address, const ContactNames& names) {
  std::string name = str(row, 1).value_or("");
  if (name.empty()) {
    auto it = names.find(address);
    name = it != names.end() ? it->second : address;
  }
  // Cut before anything reads them: a stranger writes these.
  name = boundedText(name);
  const std::string subject = boundedText(str(row, 2).value_or(""));
  const std::string summary = boundedText(str(row, 3).value_or(""), kTextGraphemes, kTextBytes);

  Debt debt;
  debt.channel = kChannelMail;
  debt.who = clean(name);
  // An empty summary leaves the subject alone, without a dangling dash.
  debt.text = summary.empty() ? subject : subject + std::string(texts::kDash) + summary;
  // The joining space lets a phrase that needs a trailing space match at the end of the subject
  // even when the summary is empty.
  debt.asks = asksSomething(subject + " " + summary);
  debt.date = sqlite3_column_double(row, 4);
  debt.unread = sqlite3_column_int64(row, 5);
  debt.handle = address;
  // A missing or empty Message-ID leaves the debt without a link.
  if (std::optional<std::string> id = str(row, 6); id && !id->empty()) debt.link = mailLink(*id);
  debt.mailUrgent = sqlite3_column_int64(row, 7) != 0;
  return debt;
}

}  // namespace

std::string mailLink(std::string_view messageId) {
  return "message://" + percentEncodedLettersAndDigits(messageId);
}

std::vector<Debt> mailDebts(ScanContext& context, const SourceStatements& statements) {
  std::optional<std::filesystem::path> path = mailIndexPath(context);
  if (!path) return {};
  std::optional<Database> db = Database::open(*path, context.problems);
  if (!db) return {};

  // `now` is cut to whole seconds first: with now 1000.7 and a look-back of 100, `since` is 900.
  const int64_t since = static_cast<int64_t>(std::trunc(context.now)) - kLookBack;
  const std::vector<std::pair<std::string_view, std::string>> values = {
      {"since", std::to_string(since)}};
  std::vector<Debt> debts;
  if (Statement stmt = db->prepare(withValues(statements.mailThreads, values), context.problems)) {
    const ContactNames& names = contactNames(context.home);
    while (stmt.step()) {
      // Lowercased once, so the bulk test, the contact lookup and debt.handle all see the same
      // form.
      std::string address = lowerCase(str(stmt.get(), 0).value_or(""));
      if (looksLikeBulkSender(address)) continue;
      // A thread dated beyond any clock is damage, skipped like one without a date.
      if (!representableMoment(sqlite3_column_double(stmt.get(), 4))) continue;
      debts.push_back(threadDebt(stmt.get(), address, names));
    }
  } else {
    // With no thread statement the result is empty, but the count and staleness queries below
    // still run.
    context.problems.emplace_back(texts::kMailSchemaChanged);
  }

  // context.read is set only when the count query returns a row; otherwise the channel stays
  // absent.
  db->query(withValues(statements.mailCount, values), context.problems,
            [&](sqlite3_stmt* row) { context.read[kChannelMail] = sqlite3_column_int64(row, 0); });

  // Mail only updates its index while it runs: a long silence means it has been closed.
  db->query(statements.mailLatest, context.problems, [&](sqlite3_stmt* row) {
    // An index without any message has no latest date and nothing to warn about.
    // Nor has one whose latest date is damage.
    if (sqlite3_column_type(row, 0) == SQLITE_NULL) return;
    const double latest = sqlite3_column_double(row, 0);
    if (!representableMoment(latest)) return;
    // Both times are cut to seconds and the quotient is truncated: a latest message 217 hours old
    // gives 9.04, which becomes 9 days.
    int64_t days = static_cast<int64_t>(std::trunc((context.now - std::trunc(latest)) / kDay));
    if (days >= kStaleDays) {
      context.problems.push_back(texts::fill(texts::kMailStale, {std::to_string(days)}));
    }
  });
  return debts;
}

}  // namespace zirta
