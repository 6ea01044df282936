// Every text of the silence that the user sees, in one place: the names of the two shortcuts and
// the states applySilence reports. Constants; thread-safe.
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

}  // namespace zirta::silence_texts
