/*
 * Gives Debt its identity key and its closed test, Scan its count of asking debts, and ScanContext
 * its two constructors. The closed test defers to closesConversation and looksLikeService.
 */
#include "zirta/core/debt.h"

#include <algorithm>
#include <cmath>

#include "zirta/core/text_rules.h"
#include "zirta/platform/home.h"

namespace zirta {

std::string Debt::key() const {
  // trunc drops the fraction toward zero, so a date of 1799990000.9 is keyed as 1799990000.
  return channel + "|" + who + "|" + std::to_string(static_cast<int64_t>(std::trunc(date))) + "|" +
         std::to_string(unread);
}

bool Debt::closed() const {
  if (asks) return false;
  return closesConversation(text) || looksLikeService(who, text);
}

int64_t Scan::questions() const {
  return std::count_if(debts.begin(), debts.end(), [](const Debt& d) { return d.asks; });
}

ScanContext::ScanContext() : home(platform::home()) {}

ScanContext::ScanContext(std::filesystem::path home, double now)
    : home(std::move(home)), now(now) {}

}  // namespace zirta
