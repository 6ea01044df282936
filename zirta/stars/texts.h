// Every text of the stars that the user sees, in one place: summaries and row states of status
// pages, of the GitHub and Vercel tools, and the alert titles. Each "{name}" in a pattern is a
// place for one value, filled in order with fill(). Constants; thread-safe.
#pragma once

#include <string_view>

#include "zirta/core/text_pattern.h"

namespace zirta::star_texts {

// Put before a project check's summary when the service itself works.
inline constexpr std::string_view kAllWorkingPrefix = "tutto funziona · ";

// Status pages: summaries.
inline constexpr std::string_view kNoStatusFeed = "nessuna pagina di stato da leggere";
inline constexpr std::string_view kStatusUnreachable = "pagina di stato non raggiungibile";
inline constexpr std::string_view kAllWorking = "tutto funziona";
inline constexpr std::string_view kSomeSlowness = "qualche rallentamento";
inline constexpr std::string_view kMaintenance = "manutenzione in corso";
inline constexpr std::string_view kCriticalOutage = "guasto grave in corso";
inline constexpr std::string_view kOutage = "guasto in corso";

// Status pages: rows.
inline constexpr std::string_view kOpenIncident = "incidente aperto";
inline constexpr std::string_view kUntitledIncident = "Incident";
// The words of component and impact states.
inline constexpr std::string_view kComponentSlow = "lento";
inline constexpr std::string_view kComponentPartialOutage = "guasto parziale";
inline constexpr std::string_view kComponentDown = "giù";
inline constexpr std::string_view kComponentMaintenance = "in manutenzione";

// GitHub through gh.
inline constexpr std::string_view kGhMissing = "gh non è installato";
inline constexpr std::string_view kGhSilent = "gh non risponde: controlla `gh auth status`";
inline constexpr std::string_view kNoRecentRepository =
    "nessun repository spinto negli ultimi {n} giorni";
inline constexpr std::string_view kNoCI = "nessuna CI";
inline constexpr std::string_view kCIRow = "CI {state} · {run} su {branch}";
inline constexpr std::string_view kRunInProgress = "in corso";
inline constexpr std::string_view kRunFailed = "rotta";
inline constexpr std::string_view kRunGreen = "verde";
inline constexpr std::string_view kOneCIFailed = "1 CI rotta";
inline constexpr std::string_view kCIFailed = "{n} CI rotte";
inline constexpr std::string_view kRunsInProgress = "{n} in corso";
inline constexpr std::string_view kActiveWithoutCI = "{n} repository attivi, nessuna CI";
inline constexpr std::string_view kAllGreen = "tutto verde";

// Vercel through vercel.
inline constexpr std::string_view kVercelMissing = "vercel non è installato";
inline constexpr std::string_view kVercelSilent = "vercel non risponde: controlla `vercel whoami`";
inline constexpr std::string_view kNoVercelProject = "nessun progetto su Vercel";
inline constexpr std::string_view kDeployRow = "deploy {state}";
inline constexpr std::string_view kNoDeployState = "—";
inline constexpr std::string_view kOneDeployFailed = "1 deploy fallito";
inline constexpr std::string_view kDeploysFailed = "{n} deploy falliti";
inline constexpr std::string_view kDeploysBuilding = "{n} in costruzione";
inline constexpr std::string_view kProjectsOnline = "{n} progetti online";

// Alerts of stars that broke.
inline constexpr std::string_view kOneStarBroke = "Una stella è rossa";
inline constexpr std::string_view kStarsBroke = "{n} stelle rosse";
inline constexpr std::string_view kBrokenRowLine = "{name}: {title} — {state}";
inline constexpr std::string_view kBrokenStarLine = "{name}: {summary}";
// Alerts of stars to look at, when the user asks for them (their lines as kBrokenStarLine).
inline constexpr std::string_view kOneStarToLookAt = "Una stella da guardare";
inline constexpr std::string_view kStarsToLookAt = "{n} stelle da guardare";
// Alerted stars working again: one alone, its title and how long it was down; several, a title
// and a line each.
inline constexpr std::string_view kStarBackTitle = "{name} è tornata a funzionare";
inline constexpr std::string_view kStarBackBody = "dopo {time}";
inline constexpr std::string_view kStarsBackTitle = "{n} stelle sono tornate a funzionare";
inline constexpr std::string_view kStarBackLine = "{name} è tornata a funzionare dopo {time}";
// A followed star: each change of light, and the last alert when it works again.
inline constexpr std::string_view kFollowedChangeTitle = "{name}: {light}";
inline constexpr std::string_view kFollowedBackTitle = "{name} è tornata a funzionare";
inline constexpr std::string_view kFollowEnded = "Non la seguo più.";

// Following a star from the command line.
inline constexpr std::string_view kFollowing =
    "Seguo {name}: ti avviso a ogni cambio di luce finché torna a funzionare.";
inline constexpr std::string_view kAlreadyFollowing = "Seguo già {name}.";
inline constexpr std::string_view kNoLongerFollowing = "Non seguo più {name}.";
inline constexpr std::string_view kNotInTheSky =
    "nessuna stella del cielo si chiama «{star}»: zirta --stelle le elenca";
inline constexpr std::string_view kFollowNotStored =
    "non riesco a scrivere le preferenze: la stella non è seguita";
inline constexpr std::string_view kFollowedHead = "Stelle seguite:";
inline constexpr std::string_view kNoneFollowed = "Nessuna stella seguita.";
inline constexpr std::string_view kNotSeenYet = "non ancora guardata";

// Status pages the user adds.
inline constexpr std::string_view kFormatStatuspage = "pagina di stato";
inline constexpr std::string_view kFormatIncidentio = "pagina incident.io";
inline constexpr std::string_view kFormatStripe = "documento nel formato di Stripe";
inline constexpr std::string_view kPageAddressInvalid =
    "indirizzo non valido: serve un indirizzo completo, come https://status.esempio.com";
inline constexpr std::string_view kPageAddressNotHttps =
    "serve un indirizzo https: una pagina di stato non si legge in chiaro";
inline constexpr std::string_view kPageUnknownFormat =
    "a {address} non risponde nessuna pagina di stato che so leggere (pagina di stato, "
    "incident.io o formato di Stripe): non l'ho aggiunta";
inline constexpr std::string_view kPagesFull =
    "ci sono già {n} pagine aggiunte: togline una per aggiungerne un'altra";
inline constexpr std::string_view kPageNotStored =
    "non riesco a scrivere le preferenze: la pagina non è stata aggiunta";
inline constexpr std::string_view kPageAlreadyThere = "«{name}» è già nel cielo";
inline constexpr std::string_view kPageAdded =
    "Aggiunta «{name}» ({format}, id {id}): la vedi nel cielo dal prossimo giro.";
inline constexpr std::string_view kPageRemoved = "Tolta dal cielo, con la sua storia.";
inline constexpr std::string_view kNoSuchPage =
    "nessuna pagina aggiunta si chiama «{id}»: indica il suo id, il suo nome o il suo indirizzo";

// The stars' fortnight in the terminal.
inline constexpr std::string_view kFortnightLegend =
    "Ultimi 14 giorni, un segno al giorno: ● funziona, ▲ da guardare, ◆ rossa, · nessun dato";
inline constexpr std::string_view kNoIncident = "nessun incidente";
inline constexpr std::string_view kOneIncident = "1 incidente";
inline constexpr std::string_view kIncidents = "{n} incidenti";

// How long a star was down.
inline constexpr std::string_view kMinutes = "{n} min";
inline constexpr std::string_view kHours = "{n} h";
inline constexpr std::string_view kHoursMinutes = "{h} h {m} min";
inline constexpr std::string_view kOneDay = "1 giorno";
inline constexpr std::string_view kDays = "{n} giorni";

// The lights in words.
inline constexpr std::string_view kLightOk = "funziona";
inline constexpr std::string_view kLightWarn = "da guardare";
inline constexpr std::string_view kLightBroken = "rossa";
inline constexpr std::string_view kLightOff = "non raggiungibile";
inline constexpr std::string_view kLightQuiet = "in silenzio";

}  // namespace zirta::star_texts
