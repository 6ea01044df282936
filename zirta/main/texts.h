// Every text the command line prints, in one place: the text report, the reading report and its
// progress line. Each "{name}" in a pattern is a place for one value, filled in order. Constants;
// thread-safe.
#pragma once

#include "zirta/core/text_pattern.h"

namespace zirta::command_texts {

// The text report.
inline constexpr const char* kTideHeading = "— orlea della {tide}, {when}";
inline constexpr const char* kToAnswer = "Da leggere e da rispondere: {n} ({q} con una domanda)";
inline constexpr const char* kNotCounted =
    "Da leggere ma senza bisogno di risposta (grazie, ok, servizi), non contati: {n}";
inline constexpr const char* kConversationsRead = "Conversazioni con messaggi da leggere: ";
inline constexpr const char* kDebtLine = "{mark} {channel} {who} — {n} da leggere, {age}";

// The reading report: its progress line and one line per debt.
inline constexpr const char* kProgressReading = "Lettura dei messaggi: ";
inline constexpr const char* kProgressOf = " di ";
inline constexpr const char* kProgressLeft = ", ancora ";
inline constexpr const char* kProgressSeconds = " s";
inline constexpr const char* kProgressOvertime = ", tempo finito: chiudo il messaggio in corso";
inline constexpr const char* kReadingBusy =
    "Un'altra lettura è già in corso: mostro le letture che ci sono.";
inline constexpr const char* kReadingWave = " [onda: {reason}]";
inline constexpr const char* kReadingLine = " → {asks} | bozza: {draft}";

}  // namespace zirta::command_texts
