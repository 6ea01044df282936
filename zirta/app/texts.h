// Every text of the scene's server that the user or the scene sees, in one place: the answers
// of the routes and of the static files. Constants; thread-safe.
#pragma once

#include <string_view>

namespace zirta::scene_texts {

// A static file or a route that does not exist (the file's body, the route's "error").
inline constexpr std::string_view kNotFound = "non trovato";
// An API request that does not carry the page's key.
inline constexpr std::string_view kRequestRefused = "richiesta non ammessa";
// A route that failed in a way it could not answer itself.
inline constexpr std::string_view kInternalError = "errore interno";
// A route whose subsystem this build does not have.
inline constexpr std::string_view kNotAvailable = "non disponibile in questa versione";
// An action of the scene that is none of the known ones.
inline constexpr std::string_view kUnknownAction = "azione sconosciuta";

// A change the preference store could not keep.
inline constexpr std::string_view kStoreUnwritable =
    "Non riesco a salvare: le preferenze non si possono scrivere";

// The test notification when nothing waits.
inline constexpr std::string_view kTestTitleNothing = "Niente da leggere che chieda una risposta";
inline constexpr std::string_view kTestBodyNothing = "La spiaggia è pulita.";

}  // namespace zirta::scene_texts
