// The Mail source: one debt for every unread inbox thread of the last 14 days from somebody the
// user has written to, or in the Important mailbox without the marks of bulk mail; the count of
// unread threads; and a warning when Mail has not received anything for two days.
// Thread-compatible: each call uses only its own context.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/core/debt.h"
#include "zirta/sources/statements.h"

namespace zirta {

// Fragments of sender addresses that are never a person waiting for an answer.
inline constexpr std::array<std::string_view, 12> kMailSenderPatterns = {
    "noreply",    "no-reply", "no_reply", "notification", "newsletter", "mailer",
    "donotreply", "info@",    "news@",    "support@",     "team@",      "hello@"};

// "message://" and the Message-ID with every byte but ASCII letters and digits written as %XX:
// the address that opens the message in Mail.
std::string mailLink(std::string_view messageId);

// Debts of the mail threads of context.home's current Mail index, in the database's order.
// Sets context.read["Email"] when the index opens and the count fits it; problems, and the line
// telling that Mail has not received mail for days, go to `context`.
std::vector<Debt> mailDebts(ScanContext& context,
                            const SourceStatements& statements = scanStatements());

}  // namespace zirta
