// Urgent waves: the fixed rules that say whether a debt cannot wait for the next tide, and why.
// Pure functions of their inputs and the moment given, safe on any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "zirta/core/debt.h"
#include "zirta/core/settings.h"

namespace zirta {

// Words that make a message urgent, tried in this order on the lower-cased text.
inline constexpr std::array<std::string_view, 14> kUrgentWords = {
    "urgente",         "urgent",   "asap",       "emergenza",   "è importante",
    "importantissimo", "chiamami", "richiamami", "appena puoi", "appena leggi",
    "subito",          "aiuto",    "sos",        "help"};

// The reason why `debt` is urgent at `now`, or the empty text. The first rule that applies:
// an important person, repeated calls, an urgent word, a deadline today, repeated messages,
// Mail's own urgency mark.
std::string urgencyReason(const Debt& debt, const Settings& settings, double now);

// A copy of `debt` whose `urgent` is its urgency reason at `now`.
Debt markUrgent(Debt debt, const Settings& settings, double now);

}  // namespace zirta
