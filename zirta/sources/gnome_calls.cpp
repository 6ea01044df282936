/*
 * Reads GNOME Calls' records.db into missed-call debts. Each row gives a target (column 0), a
 * start as ISO text (1), an answered value that is NULL when the call was never answered (2), and
 * an inbound flag (3). Rows of the last 24 hours become CallRecords, undated rows are counted into
 * one problem line, and the records are sorted by time. They then go to missedCallDebts with the
 * contact names under home.
 */
#include "zirta/sources/gnome_calls.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "zirta/core/contacts.h"
#include "zirta/core/time_forms.h"
#include "zirta/platform/files.h"
#include "zirta/platform/home.h"
#include "zirta/sources/calls.h"
#include "zirta/sources/database.h"
#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;

namespace {

constexpr double kLookBack = 86400;  // 24 hours
// A fraction of more than nine digits is rejected.
constexpr size_t kMaxFractionDigits = 9;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::filesystem::path gnomeCallsPath(const std::filesystem::path& home) {
  // Our own data folder sits in the XDG data folder, beside GNOME Calls' own.
  return platform::ownPlaces(home).data.parent_path() / "calls" / "records.db";
}

// For a text ending in "03.123456Z", the digits after the dot run to 'Z'. iso() reads the text
// with ".123456" cut out, and "0.123456" is added as the fraction. A text with no dot goes to
// iso() whole.
std::optional<double> gnomeCallsDate(std::string_view text) {
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos) return iso(text);
  size_t end = dot + 1;
  while (end < text.size() && isDigit(text[end])) ++end;
  // A dot followed by no digits, or by more than nine, gives nothing.
  if (end == dot + 1 || end - dot - 1 > kMaxFractionDigits) return std::nullopt;
  std::optional<double> whole =
      iso(std::string(text.substr(0, dot)) + std::string(text.substr(end)));
  if (!whole) return std::nullopt;
  double fraction = 0;
  // A leading "0" turns ".123456" into "0.123456", which from_chars reads as a plain decimal.
  const std::string digits = "0" + std::string(text.substr(dot, end - dot));
  std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
  return *whole + fraction;
}

std::vector<Debt> gnomeCallsDebts(ScanContext& context, const SourceStatements& statements) {
  const std::filesystem::path path = gnomeCallsPath(context.home);
  // Only a missing file is silent; any other status goes on to open, which reports its own
  // problems.
  if (platform::regularFileStatus(path) == platform::FileStatus::kNotFound) return {};
  std::optional<Database> db = Database::open(path, context.problems);
  if (!db) return {};

  std::vector<CallRecord> calls;
  int64_t undated = 0;
  db->query(statements.gnomeCalls, context.problems, [&](sqlite3_stmt* row) {
    std::string target = str(row, 0).value_or("");
    // Rows without a target are skipped without being counted as undated.
    if (target.empty()) return;
    std::optional<double> start;
    if (auto text = str(row, 1)) start = gnomeCallsDate(*text);
    if (!start || !representableMoment(*start)) {
      ++undated;
      return;
    }
    // A start exactly 24 hours back is already outside the window.
    if (*start <= context.now - kLookBack) return;
    const bool inbound = sqlite3_column_int64(row, 3) != 0;
    const bool answered = sqlite3_column_type(row, 2) != SQLITE_NULL;
    // The last field is false only for an inbound call never answered, the case that can become a
    // debt.
    calls.push_back({std::move(target), "", *start, !inbound || answered});
  });
  if (undated > 0) {
    context.problems.push_back(
        texts::fill(texts::kCallDatesNotISO, {path.filename().string(), std::to_string(undated)}));
  }
  // Rows are kept in the order they were written; the rules need time order.
  std::stable_sort(calls.begin(), calls.end(),
                   [](const CallRecord& a, const CallRecord& b) { return a.date < b.date; });
  return missedCallDebts(calls, contactNames(context.home), context);
}

}  // namespace zirta
