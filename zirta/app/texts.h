// Every text of the scene's server and window that the user or the scene sees, in one place: the
// answers of the routes and of the static files, the window's notices and the probe's lines.
// Constants; thread-safe.
#pragma once

#include <string_view>

namespace zirta::scene_texts {

// A static file or a route that does not exist (the file's body, the route's "error").
inline constexpr std::string_view kNotFound = "non trovato";
// An API request that does not carry the page's key.
inline constexpr std::string_view kRequestRefused = "richiesta non ammessa";
// A route that failed in a way it could not answer itself.
inline constexpr std::string_view kInternalError = "errore interno";
// An action of the scene that is none of the known ones.
inline constexpr std::string_view kUnknownAction = "azione sconosciuta";
// A copy asked for where there is no display, hence no clipboard.
inline constexpr std::string_view kNoClipboard = "Nessuno schermo: niente appunti dove copiare";

// A change the preference store could not keep.
inline constexpr std::string_view kStoreUnwritable =
    "Non riesco a salvare: le preferenze non si possono scrivere";
// A change that would make the preference store larger than it may grow.
inline constexpr std::string_view kStoreTooLarge =
    "Non riesco a salvare: le preferenze diventerebbero troppo grandi";

// The iPhone's backup in the scene's sources.
inline constexpr std::string_view kBackupFolderMissing =
    "Questa cartella non c'è: scegline una che esista";
inline constexpr std::string_view kBackupPasswordEmpty = "Scrivi la password del backup";
inline constexpr std::string_view kBackupNotFound =
    "Non trovo un backup dell'iPhone: fanne uno o scegli la cartella che lo tiene";
inline constexpr std::string_view kBackupNotEncrypted =
    "Il backup dell'iPhone non è cifrato: non serve una password";
inline constexpr std::string_view kBackupWrongPassword = "password del backup errata";
inline constexpr std::string_view kBackupPasswordNotKept =
    "La password apre il backup, ma il portachiavi non la conserva: sbloccalo e riprova";
inline constexpr std::string_view kBackupToolMissing =
    "Per fare il backup serve idevicebackup2: installa libimobiledevice-utils";
inline constexpr std::string_view kBackupNoPhone =
    "Nessun iPhone risponde: collegalo con il cavo, sbloccalo e scegli \"Autorizza\"";
inline constexpr std::string_view kBackupFailed =
    "idevicebackup2 non ha finito il backup: riprova con il telefono collegato e sbloccato";

// The test notification when nothing waits.
inline constexpr std::string_view kTestTitleNothing = "Niente da leggere che chieda una risposta";
inline constexpr std::string_view kTestBodyNothing = "La spiaggia è pulita.";

// Started without a display, or without its window module: the window cannot open.
inline constexpr std::string_view kNoDisplay =
    "Orlea Zirta non può aprire la finestra: nessuno schermo disponibile. Per vedere chi aspetta "
    "una risposta usa «zirta --elenco» (o «zirta --json»).";
inline constexpr std::string_view kNoWindowModule =
    "Orlea Zirta non può aprire la finestra: manca il suo modulo (libzirta-window.so) accanto al "
    "programma. Per vedere chi aspetta una risposta usa «zirta --elenco» (o «zirta --json»).";

// The debugging probe's lines: the word, then the value, or "errore" and why.
inline constexpr std::string_view kProbeLine = "ORLEA_PROBE";
inline constexpr std::string_view kShotLine = "ORLEA_SHOT";
inline constexpr std::string_view kProbeFailed = "errore";
// A probe or picture script that has not settled in time.
inline constexpr std::string_view kScriptTimedOut = "lo script non ha risposto entro 60 secondi";

}  // namespace zirta::scene_texts
