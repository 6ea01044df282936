#include "zirta/scan/urgency.h"

#include <unicode/regex.h>

#include <algorithm>
#include <memory>

#include "zirta/core/unicode.h"
#include "zirta/scan/texts.h"

namespace zirta {

namespace texts = scan_texts;

namespace {

constexpr const char* kDeadlineTodayPattern =
    "entro (le|l'|oggi|stasera|stamattina|mezzogiorno|un'ora|mezz'ora|\\d)|oggi entro|"
    "by (today|tonight)";

// Compiled once; each call makes its own matcher, which is safe across threads.
const icu::RegexPattern* deadlinePattern() {
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> p(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(kDeadlineTodayPattern),
                                   UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_FAILURE(status)) p.reset();
    return p;
  }();
  return pattern.get();
}

bool mentionsDeadlineToday(std::string_view text) {
  const icu::RegexPattern* pattern = deadlinePattern();
  if (pattern == nullptr) return false;
  // The matcher keeps a reference to its input: it must outlive the matcher.
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status)) return false;
  return matcher->find(status) && U_SUCCESS(status);
}

std::string_view trimSpacesAndTabs(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string urgencyReason(const Debt& debt, const Settings& settings, double now) {
  const std::string text = lowerCase(debt.text);
  const std::string who = lowerCase(debt.who);
  const std::string handle = lowerCase(debt.handle);
  const double age = now - debt.date;

  for (const std::string& entry : settings.vip) {
    std::string vip = lowerCase(entry);
    std::string_view v = trimSpacesAndTabs(vip);
    if (v.empty()) continue;
    if (who.find(v) != std::string::npos || handle.find(v) != std::string::npos) {
      return texts::kImportantPerson;
    }
  }
  if (debt.channel == kChannelCalls && debt.unread >= 2) {
    return fill(texts::kCalledTimes, {std::to_string(debt.unread)});
  }
  for (std::string_view word : kUrgentWords) {
    if (text.find(word) != std::string::npos) return fill(texts::kWritesWord, {word});
  }
  if (age < 86400 && mentionsDeadlineToday(text)) return texts::kDeadlineToday;
  if (debt.unread >= 3 && age < 1800 && debt.channel != kChannelMail &&
      debt.channel != kChannelGroup) {
    return fill(texts::kWroteInARow, {std::to_string(debt.unread)});
  }
  if (debt.mailUrgent) return texts::kMailMarksUrgent;
  return {};
}

Debt markUrgent(Debt debt, const Settings& settings, double now) {
  debt.urgent = urgencyReason(debt, settings, now);
  return debt;
}

}  // namespace zirta
