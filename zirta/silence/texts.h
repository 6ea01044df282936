// Every text of the silence that the user sees, in one place: the names of the two shortcuts, the
// states applySilence reports and the desktop found. Constants; thread-safe.
#pragma once

namespace zirta::silence_texts {

// The two shortcuts, as the Shortcuts application lists them.
inline constexpr const char* kSilenceOnName = "Orlea · silenzio";
inline constexpr const char* kSilenceOffName = "Orlea · fine del silenzio";
// The Focus mode the shortcuts switch, as Shortcuts shows it.
inline constexpr const char* kFocusModeName = "Non disturbare";

// The states of applySilence.
inline constexpr const char* kSilenceOnStatus = "acceso";
inline constexpr const char* kSilenceOffStatus = "spento";
inline constexpr const char* kShortcutsMissingStatus = "scorciatoie mancanti";
// The same failure on a Linux desktop, whose notification server is switched instead.
inline constexpr const char* kDesktopMissingStatus =
    "non disturbare non disponibile su questo desktop";

// The desktop found, when its Do Not Disturb cannot be switched.
inline constexpr const char* kDesktopUnsupported = "non supportato";

}  // namespace zirta::silence_texts
