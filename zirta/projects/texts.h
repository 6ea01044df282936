// Every text of the projects subsystem that the user (or Claude, on the user's behalf) reads: the
// briefing handed to Claude about a troubled star, the answers of asking Claude, and the names of
// the files written for it. Each "{name}" in a pattern is a place for one value, filled in order
// with fill(). Constants; thread-safe.
#pragma once

#include <string_view>

#include "zirta/core/text_pattern.h"

namespace zirta::project_texts {

// The briefing's first line: the star's name, its colour and its summary.
inline constexpr std::string_view kBriefingOpening =
    "Su Orlea la stella di {name} è {colour}: {summary}.";
inline constexpr std::string_view kRed = "rossa";
inline constexpr std::string_view kYellow = "gialla";
// One troubled item: its title and state, then its link when it has one.
inline constexpr std::string_view kItemLine = "- {title}: {state}";
inline constexpr std::string_view kItemLink = " — {link}";
// The start of a failed deploy's log, fenced as a block.
inline constexpr std::string_view kLogHeading = "  Ultime righe del log:";
inline constexpr std::string_view kLogFence = "```";
// Where a failed GitHub run's whole log is.
inline constexpr std::string_view kFullLog =
    "  Per il log completo: gh run view {run} --log-failed";
// A troubled star without troubled items: the service's own status page.
inline constexpr std::string_view kStatusPageTrouble =
    "Non è un problema dei miei progetti: è la pagina di stato del servizio. Dimmi se devo fare "
    "qualcosa o solo aspettare.";
inline constexpr std::string_view kBriefingClosing =
    "Trova la causa e proponi la correzione. Prima di cambiare qualcosa dimmi cosa vuoi fare.";

// The answer to asking about a star that is not among the stars.
inline constexpr std::string_view kStarNotFound = "Stella non trovata";
// Where the briefing went: Claude Code in a terminal, or the clipboard.
inline constexpr std::string_view kInTerminal = "terminale";
inline constexpr std::string_view kOnClipboard = "appunti";

// The files of the claude folder: the briefing and the script a terminal runs.
inline constexpr std::string_view kBriefingFile = "{id}.txt";
inline constexpr std::string_view kScriptFile = "Chiedi a Claude · {name}.command";

}  // namespace zirta::project_texts
