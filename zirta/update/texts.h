// Every text of updates and installation that the user sees, in one place: the lines the
// background agent prints about a local build, the outcomes of remote checks and installations,
// the announcement of a release and the update state shown by the scene. Each "{name}" in a pattern
// is a place for one value, filled in order. Constants; thread-safe.
#pragma once

#include <string_view>

namespace zirta::update_texts {

// Local builds, printed to the background agent's log.
inline constexpr std::string_view kLocalUpdateInstalled =
    "Aggiornamento locale: installata la build {new} (prima {old})";
inline constexpr std::string_view kLocalUpdateForeignSignature =
    "Aggiornamento locale: la build {new} non ha la stessa firma, la ignoro";
inline constexpr std::string_view kLocalUpdateFailed = "Aggiornamento locale non riuscito: ";

// Errors of putting a new copy in place.
inline constexpr std::string_view kCopyFailed = "copia non riuscita";
inline constexpr std::string_view kStagedCopyUnsigned = "la copia non ha la firma attesa";
inline constexpr std::string_view kSwapFailed = "sostituzione non riuscita";

// Remote releases: the outcome of a check or an installation, shown by the scene as its state.
inline constexpr std::string_view kNoRelease = "nessuna versione pubblicata";
inline constexpr std::string_view kAvailable = "disponibile Orlea {version}";
inline constexpr std::string_view kUpToDate = "hai l'ultima versione ({current})";
inline constexpr std::string_view kDownloading = "scarico Orlea {version}…";
inline constexpr std::string_view kInstalled = "installata Orlea {version}";
inline constexpr std::string_view kDownloadFailed = "download non riuscito";
inline constexpr std::string_view kDigestMismatch = "il file scaricato non corrisponde";
inline constexpr std::string_view kImageUnopenable = "DMG non apribile";
inline constexpr std::string_view kUnexpectedVersion = "versione inattesa nel DMG";
inline constexpr std::string_view kWorkingFolderFailed = "cartella di lavoro non creata: ";
inline constexpr std::string_view kImageNotWritten = "DMG non salvato";

// The announcement of a newer release; the body when the release has no notes.
inline constexpr std::string_view kReadyTitle = "Orlea {version} è pronta";
inline constexpr std::string_view kReadyBody = "Aprila e premi Aggiorna nelle impostazioni.";

// The update state ("stato") shown by the scene.
inline constexpr std::string_view kLocalChannelState =
    "si aggiorna da sola quando c'è una build nuova in Fase0";
inline constexpr std::string_view kReleaseChannelIdle = "controlla il sito ogni 6 ore";

// The desktop entry: what a launcher shows beside the name.
inline constexpr std::string_view kEntryGenericName = "Assistente dei messaggi";
inline constexpr std::string_view kEntryComment =
    "Chi aspetta una tua risposta, i servizi che segui e la tua settimana";
inline constexpr std::string_view kEntryKeywords =
    "messaggi;email;WhatsApp;chiamate;marea;notifiche;servizi;";

}  // namespace zirta::update_texts
