// Every text of the tides that the user sees, in one place: the tide summary, the wave alerts,
// where an alert went, the agent's log lines and the week report. Each "{name}" in a pattern is
// a place for one value, filled in order. Constants; thread-safe.
#pragma once

#include "zirta/core/text_pattern.h"

namespace zirta::tide_texts {

// The tide summary.
inline constexpr const char* kOneTitle = "1 messaggio da leggere e rispondere";
inline constexpr const char* kManyTitle = "{n} conversazioni da leggere e rispondere";
inline constexpr const char* kSummarySender = "{who} ({age})";
inline constexpr const char* kMoreBody = " e altre {n}";
inline constexpr const char* kCleanBeachTitle = "La spiaggia è pulita";
inline constexpr const char* kWeekLine =
    "Questa settimana: {n} messaggi arrivati nel silenzio, circa {h} ore restituite.";

// The alert of new waves.
inline constexpr const char* kOneWaveTitle = "Onda anomala · {who}";
inline constexpr const char* kManyWavesTitle = "{n} onde anomale";
inline constexpr const char* kWaveLine = "{who}: {reason} — {excerpt}";

// Where deliver() sent an alert, and the problem line of a notification the desktop refused.
inline constexpr const char* kDeliveredToTrelvo = "Trelvo";
// The channel of desktop notifications: on Linux, the desktop's notification server.
inline constexpr const char* kDeliveredToMac = "desktop";
inline constexpr const char* kTrelvoClosed = "nessuno: Trelvo è chiusa";
// Where an alert went when the preference store that remembers it cannot be written: nowhere,
// followed by the store's path.
inline constexpr const char* kStoreUnwritable = "nessuno: impossibile scrivere ";
inline constexpr const char* kMacNotificationsRefused = "notifiche del desktop non disponibili";

// How desktop notifications present the alerts: the freedesktop categories, the button that
// opens the window at the alert's place, and the prefix of a star's place.
inline constexpr const char* kMessageCategory = "im.received";
inline constexpr const char* kMailCategory = "email.arrived";
inline constexpr const char* kStarCategory = "network.error";
inline constexpr const char* kStarWarnCategory = "network";
inline constexpr const char* kStarBackCategory = "network.connected";
inline constexpr const char* kUpdateCategory = "transfer.complete";
inline constexpr const char* kOpenAction = "Apri";
inline constexpr const char* kStarTargetPrefix = "stella:";

// The agent's log line of a delivered tide.
inline constexpr const char* kAlertLine = "Avviso: ";

// The week report.
inline constexpr const char* kWeekCounts =
    "arrivati {n}, nel silenzio {s}, onde {w}, minuti restituiti {m}";
inline constexpr const char* kWeekState = "Non disturbare: {state}, scorciatoie: {s}, modello: {m}";
// On a desktop: the desktop found, whose notification server the silence switches.
inline constexpr const char* kWeekStateDesktop =
    "Non disturbare: {state}, desktop: {d}, modello: {m}";
inline constexpr const char* kFocusUnreadable = "non leggibile";
inline constexpr const char* kShortcutsPresent = "presenti";
inline constexpr const char* kShortcutsMissing = "mancanti";
inline constexpr const char* kModelReady = "pronto";
inline constexpr const char* kModelMissing = "non disponibile";

}  // namespace zirta::tide_texts
