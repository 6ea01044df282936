// Every text of the connected accounts that the user sees, in one place: the connectors' token
// names, hints and steps, the summaries and rows of the account stars, and the messages of
// connecting and of GitHub's sign-in with a code. Each "{name}" in a pattern is a place for one
// value, filled in order with fill(). Constants; thread-safe.
#pragma once

#include <string_view>

#include "zirta/core/text_pattern.h"

namespace zirta::account_texts {

// Connecting with a token.
inline constexpr std::string_view kCannotConnectYet = "Questo servizio non si può ancora collegare";
inline constexpr std::string_view kEmptyToken = "Il token è vuoto";
// Shown when a service rejects a pasted token; it asks the user to check the token was copied in
// full and its permissions.
inline constexpr std::string_view kTokenRefused =
    "Il servizio non accetta questo token: controlla di averlo copiato tutto e i permessi";
inline constexpr std::string_view kTokenNotSaved = "Non riesco a salvare il token nel Portachiavi";

// GitHub's sign-in with a code.
inline constexpr std::string_view kNoClientId =
    "Manca il Client ID dell'app OAuth di Orlea su GitHub";
// Returned by githubStartConnect under "errore" when the device-code answer is unusable, for
// example when user_code is a number.
inline constexpr std::string_view kGithubSilent = "GitHub non risponde: riprova tra poco";
// Returned by githubWaitConnect when no sign-in has been started.
inline constexpr std::string_view kNoSignInPending = "Nessun collegamento in corso";
inline constexpr std::string_view kSignInNotSaved =
    "Non riesco a salvare il collegamento nel Portachiavi";
// Returned when GitHub answers access_denied, which also clears the pending sign-in.
inline constexpr std::string_view kSignInCancelled = "Hai annullato il collegamento su GitHub";
// Used both when GitHub answers expired_token and when the local expiry passes during a wait.
inline constexpr std::string_view kCodeExpired = "Il codice è scaduto: ricomincia";

// The summary of an account star, by the lights of its rows.
inline constexpr std::string_view kNoEntity = "account collegato, nessun {noun}";
// The singular forms carry a literal 1 and fill only {noun}; their plural partners fill the count
// first, so filling kProblems with 3 and kNounSites gives "3 siti con problemi".
inline constexpr std::string_view kOneProblem = "1 {noun} con un problema";
inline constexpr std::string_view kProblems = "{b} {noun} con problemi";
inline constexpr std::string_view kOneToLookAt = "1 {noun} da guardare";
// {w} is the count of rows to look at, in the plural form.
inline constexpr std::string_view kToLookAt = "{w} {noun} da guardare";
inline constexpr std::string_view kOneAllWell = "1 {noun}, tutto bene";
// {c} is the count of rows that are all well.
inline constexpr std::string_view kAllWell = "{c} {noun}, tutto bene";

// The nouns of the account stars.
inline constexpr std::string_view kNounRepositories = "repository";
inline constexpr std::string_view kNounProjects = "progetti";
inline constexpr std::string_view kNounSites = "siti";
inline constexpr std::string_view kNounChecks = "controlli";
inline constexpr std::string_view kNounServices = "servizi";

// Rows.
inline constexpr std::string_view kNoDash = "—";
// {state} is the deploy's state word.
inline constexpr std::string_view kDeploy = "deploy {state}";
// The CI state and the run, joined by a middle dot; kRunInProgress is the Italian for "in
// progress".
inline constexpr std::string_view kCIRun = "CI {state} · {run}";
inline constexpr std::string_view kRunInProgress = "in corso";
inline constexpr std::string_view kNoCI = "nessuna CI";
// {word} takes one of the Supabase status words below, then the region after a middle dot.
inline constexpr std::string_view kDatabase = "database {word} · {region}";
// {n} new errors in the last 24 hours; kNoNewErrors is the text for none today.
inline constexpr std::string_view kNewErrors = "{n} errori nuovi nelle ultime 24 h";
inline constexpr std::string_view kNoNewErrors = "nessun errore nuovo oggi";
inline constexpr std::string_view kSuspended = "sospeso";
inline constexpr std::string_view kPaymentsTitle = "Pagamenti nelle ultime 24 h";
// {f} refused out of {c} payments; kPaymentsAllWell covers the case with none refused.
inline constexpr std::string_view kPaymentsRefused = "{f} rifiutati su {c}";
inline constexpr std::string_view kPaymentsAllWell = "{c} pagamenti, nessuno rifiutato";
inline constexpr std::string_view kWebhookDisabled = "Webhook disattivato";
inline constexpr std::string_view kVisitsTitle = "Visite oggi";
// {today} is today's visit count.
inline constexpr std::string_view kVisitsToday = "{today} visite oggi";
// Starts with a space so it can follow kVisitsToday directly: with 120, "+" and 20 the pair reads
// "120 visite oggi (+20% sulla media)".
inline constexpr std::string_view kVisitsAgainstAverage = " ({sign}{change}% sulla media)";
// Today's pageviews and the daily average.
inline constexpr std::string_view kPageviews = "{today} pageview, media {average} al giorno";

// Supabase's status words.
inline constexpr std::string_view kDatabaseActive = "attivo";
inline constexpr std::string_view kDatabasePaused = "in pausa";
inline constexpr std::string_view kDatabaseComingUp = "si sta avviando";
inline constexpr std::string_view kDatabaseUnhealthy = "attivo ma con problemi";
inline constexpr std::string_view kDatabaseRestoring = "in ripristino";

// Metrics.
inline constexpr std::string_view kMetricNewErrors = "errori nuovi oggi";
inline constexpr std::string_view kMetricTakings = "incassi di oggi";
inline constexpr std::string_view kMetricVisits = "visite oggi";

// The connectors' token names and hints; {prefisso} and {console_europea} are filled from the
// vendors' table.
inline constexpr std::string_view kHintVercel = "Basta lo scope del tuo account o del team.";
inline constexpr std::string_view kHintNetlify = "Un token personale, scade quando vuoi tu.";
// Shown alongside kStepsGithub, whose first step makes the same point about gh.
inline constexpr std::string_view kHintGithub =
    "Permessi in sola lettura: Contents e Actions. Se usi già gh nel terminale non serve.";
inline constexpr std::string_view kHintSupabase = "Il token del tuo account Supabase.";
inline constexpr std::string_view kHintSentry = "Scope in lettura: project:read, event:read.";
// {prefisso} is the prefix of Stripe's restricted keys, so the hint names the kind of key to make
// rather than the full secret one.
inline constexpr std::string_view kHintStripe =
    "Crea una chiave limitata ({prefisso}…) con lettura su Charges e Webhook Endpoints. Non usare "
    "la chiave segreta completa.";
inline constexpr std::string_view kHintCloudflare = "Un token con lettura su Cloudflare Pages.";
inline constexpr std::string_view kHintRender = "La chiave API del tuo account Render.";
// {console_europea} names the European console, while the steps below use {pagina_europea} for the
// same role.
inline constexpr std::string_view kHintPosthog =
    "Una chiave personale con lettura su Query e Project. Se il tuo PostHog è in Europa usa "
    "{console_europea}.";
// Only Stripe has its own token name among these texts.
inline constexpr std::string_view kTokenNameStripe = "Chiave limitata in sola lettura";

// The steps shown while the user makes a token: {pagina} is the vendor's page, {pagina_europea}
// PostHog's European console, {prefisso} the prefix of the vendor's tokens of that kind and
// {prefisso_segreto} the prefix of Stripe's full secret keys.
inline constexpr std::string_view kStepsVercel[] = {
    "Apri {pagina}.",
    "Premi Create Token. Nome: Orlea. Scope: il tuo account o il team dei progetti. Scadenza: "
    "quella che preferisci.",
    "Copia il token (Vercel lo mostra una volta sola) e incollalo qui."};
// Each steps array holds one string per step, shown in order; every connector has three steps
// except GitHub, which has four.
inline constexpr std::string_view kStepsNetlify[] = {
    "Apri {pagina}, poi User settings, Applications, Personal access tokens.",
    "Premi New access token. Descrizione: Orlea. Scegli una scadenza.",
    "Copia il token e incollalo qui."};
// The first step lets users of gh stop before making a token.
inline constexpr std::string_view kStepsGithub[] = {
    "Se usi già gh nel terminale non serve: GitHub è già collegato.",
    "Altrimenti apri {pagina}. Nome: Orlea. Repository access: All repositories.",
    "In Permissions metti Actions e Contents su Read-only, poi Generate token.",
    "Copia il token (inizia con {prefisso}) e incollalo qui."};
// {prefisso} lets the user check what they copied.
inline constexpr std::string_view kStepsSupabase[] = {
    "Apri {pagina}.", "Premi Generate new token. Nome: Orlea.",
    "Copia il token (inizia con {prefisso}) e incollalo qui."};
inline constexpr std::string_view kStepsSentry[] = {
    "Apri {pagina}, poi Settings, Account, API, Personal Tokens.",
    "Premi Create New Token. Scope: project:read, event:read, org:read.",
    "Copia il token e incollalo qui."};
// The last step warns against the full secret key through {prefisso_segreto}.
inline constexpr std::string_view kStepsStripe[] = {
    "Apri {pagina} e premi Create restricted key.",
    "Nome: Orlea. Permessi: Read su Charges e su Webhook Endpoints, tutto il resto None.",
    "Copia la chiave (inizia con {prefisso}) e incollala qui. Non usare la chiave segreta "
    "{prefisso_segreto}: dà accesso a tutto."};
// Cloudflare's steps use only {pagina}.
inline constexpr std::string_view kStepsCloudflare[] = {
    "Apri {pagina} e premi Create Token, poi Custom token.",
    "Permessi: Account, Cloudflare Pages, Read.",
    "Premi Continue, Create Token, poi copia il token e incollalo qui."};
// Render's key is checked by its {prefisso}.
inline constexpr std::string_view kStepsRender[] = {
    "Apri {pagina}, poi Account Settings, API Keys.", "Premi Create API Key. Nome: Orlea.",
    "Copia la chiave (inizia con {prefisso}) e incollala qui."};
// The only steps with two pages: {pagina} and the European {pagina_europea}.
inline constexpr std::string_view kStepsPosthog[] = {
    "Apri {pagina} (o {pagina_europea} se il tuo PostHog è in Europa), poi Settings, Personal API "
    "keys.",
    "Premi Create personal API key. Scope: query:read e project:read.",
    "Copia la chiave (inizia con {prefisso}) e incollala qui."};

}  // namespace zirta::account_texts
