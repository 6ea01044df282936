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
// After the reading lines: why nothing could be read, or what failed and what is left.
inline constexpr const char* kNoEngineReady =
    "Nessuno può leggere ora: il modello locale non risponde a {base} e Claude Code non si trova "
    "(~/.local/bin, /opt/homebrew/bin, /usr/local/bin, PATH). Scegli chi legge in Impostazioni.";
inline constexpr const char* kLocalModelSilent =
    "Nessuno può leggere ora: il modello locale non risponde a {base}. Claude Code c'è: sceglilo "
    "in Impostazioni.";
inline constexpr const char* kClaudeMissing =
    "Nessuno può leggere ora: Claude Code non si trova (~/.local/bin, /opt/homebrew/bin, "
    "/usr/local/bin, PATH). Scegli chi legge in Impostazioni.";
inline constexpr const char* kReadingFailedClaude =
    "Non lette: {n}, Claude Code non ha dato una lettura valida; le riprovo tra 6 ore.";
inline constexpr const char* kReadingFailedLocal =
    "Non lette: {n}, il modello locale non ha risposto in tempo o non con una lettura; le "
    "riprovo tra 6 ore.";
inline constexpr const char* kReadingLeft = "Ancora da leggere: {n}, alla prossima lettura.";
inline constexpr const char* kReadingLine = " → {asks} | bozza: {draft}";

// The usage (--help, -h, --aiuto) and the version (--version).
inline constexpr const char* kUsageHead =
    "Uso: zirta [OPZIONE]\n"
    "Senza opzioni apre la finestra di Orlea Zirta: chi aspetta una risposta, i servizi seguiti,\n"
    "la settimana.\n"
    "\n"
    "Opzioni (stampano sullo standard output e finiscono):\n";
// One line of the usage per option, in the order shown.
struct OptionHelp {
  const char* names;
  const char* what;
};
inline constexpr OptionHelp kUsageOptions[] = {
    {"--elenco", "chi aspetta: i conteggi, poi uno per riga («?» chiede qualcosa, «·» no)"},
    {"--json", "lo stesso elenco in JSON"},
    {"--ore N", "con --elenco, --json, --notifica, --orlea: salta chi aspetta da meno di N ore"},
    {"--notifica", "l'elenco, poi manda subito la notifica della marea"},
    {"--orlea", "il giro dell'agente in sottofondo (lo avvia il suo timer ogni 2 minuti)"},
    {"--fonti", "lo stato di ogni fonte di messaggi e dove la cerca"},
    {"--fonti --tutte", "ogni fonte: dove la cerca, cosa trova, quante conversazioni dà"},
    {"--schema", "lo schema dei database delle fonti"},
    {"--settimana", "la settimana: arrivati, nel silenzio, onde, minuti restituiti"},
    {"--leggi", "fa leggere al modello i messaggi in attesa e stampa ogni lettura"},
    {"--stelle", "lo stato dei servizi seguiti"},
    {"--stelle --seguite", "le stelle che segui finché tornano a funzionare"},
    {"--stelle --storia", "gli ultimi 14 giorni di ogni stella, un segno al giorno"},
    {"--segui ID", "segue la stella ID (o il suo nome): un avviso a ogni cambio di luce"},
    {"--aggiungi-stella URL", "aggiunge al cielo la pagina di stato all'indirizzo URL"},
    {"--togli-stella ID", "toglie dal cielo una pagina aggiunta, con la sua storia"},
    {"--installa",
     "installa l'agente in sottofondo, la voce nel menu delle applicazioni e l'icona"},
    {"--disinstalla", "li toglie"},
    {"--version", "la versione"},
    {"-h, --help, --aiuto", "questo aiuto"},
};
inline constexpr const char* kUsageTail =
    "\n"
    "Legge i database di Messaggi, WhatsApp, Mail, delle chiamate e delle altre applicazioni che "
    "trova\n"
    "sotto la cartella di casa, sempre in sola lettura (zirta --fonti dice quali).\n"
    "Impostazioni: {settings}\n"
    "Dati di Orlea: {data}\n"
    "Cache della scena: {cache}\n";
inline constexpr const char* kVersion = "Orlea Zirta {version}";
inline constexpr const char* kVersionBuild =
    "Orlea Zirta {version} (build {build}, canale {channel})";

// Installing and removing the background agent (--installa, --disinstalla).
inline constexpr const char* kAgentInstalled =
    "Agente in sottofondo: {timer} avvia «{executable} --orlea» ogni 2 minuti";
inline constexpr const char* kAgentJournal =
    "Quello che stampa va nel registro: journalctl --user -u local.orlea.zirta";
inline constexpr const char* kAgentNotRegistered =
    "systemctl --user non ha risposto: il timer partirà al prossimo accesso";
inline constexpr const char* kAgentNotInstalled =
    "Agente non installato: «{executable}» non si può scrivere in un'unità di systemd, o la "
    "cartella {folder} non si può scrivere";
inline constexpr const char* kEntryInstalled =
    "Nel menu delle applicazioni: {entry}, con l'icona in {count} misure";
inline constexpr const char* kEntryNotInstalled = "Voce del menu non scritta in {folder}";
inline constexpr const char* kAgentRemoved =
    "Agente in sottofondo, voce del menu e icona tolti ({count} file)";

// A command line that cannot mean anything: on standard error, before the usage; status 2.
inline constexpr const char* kUnknownOption = "opzione sconosciuta: {option}";
inline constexpr const char* kFollowNeedsAStar =
    "--segui vuole la stella da seguire, come in: zirta --segui github";
inline constexpr const char* kAddPageNeedsAnAddress =
    "--aggiungi-stella vuole l'indirizzo della pagina, come in: zirta --aggiungi-stella "
    "https://status.esempio.com";
inline constexpr const char* kRemovePageNeedsAnId =
    "--togli-stella vuole l'id della pagina aggiunta, come in: zirta --togli-stella "
    "pagina-status-esempio-com";
inline constexpr const char* kHoursAlone =
    "--ore vale solo insieme a --elenco, --json, --notifica o --orlea";

}  // namespace zirta::command_texts
