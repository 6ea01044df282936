// Every text of the scan that the user sees, in one place: the reasons why a debt is urgent and
// the list of message stores. Each "{name}" in a pattern is a place for one value, filled in
// order. Constants; thread-safe.
#pragma once

#include "zirta/core/text_pattern.h"

namespace zirta::scan_texts {

// Why a debt is a wave, by rule.
inline constexpr const char* kImportantPerson = "persona importante";
inline constexpr const char* kCalledTimes = "ti ha chiamato {n} volte";
inline constexpr const char* kWritesWord = "scrive «{word}»";
inline constexpr const char* kDeadlineToday = "scadenza oggi";
inline constexpr const char* kWroteInARow = "ti ha scritto {n} volte di fila";
inline constexpr const char* kMailMarksUrgent = "Mail la segna come urgente";

// The list of message stores.
inline constexpr const char* kStoresHeading = "Fonti: {read} leggibili su {on} accese";
inline constexpr const char* kStoreLine = "{name}: {state}";
inline constexpr const char* kStoreLookedFor = "   cercata in {where}";
inline constexpr const char* kStoreFoundAt = "   trovata: {path}";
inline constexpr const char* kStoreProblem = "   {problem}";
inline constexpr const char* kStoreHint = "   → {hint}";
inline constexpr const char* kStoreReadOne = "letta, 1 conversazione con messaggi da leggere";
inline constexpr const char* kStoreReadMany = "letta, {n} conversazioni con messaggi da leggere";
inline constexpr const char* kStoreOff = "spenta in Impostazioni";
inline constexpr const char* kStoreAbsent = "non trovata";
inline constexpr const char* kStoreNoPermission = "non leggibile: permessi";
inline constexpr const char* kStoreNotAFile = "non è un file regolare";
inline constexpr const char* kStoreNotADatabase = "non è un database";
inline constexpr const char* kStoreDamaged = "danneggiata";
inline constexpr const char* kStoreFailed = "non letta: errore";

// What to do, by the kind of failure; {app} is the application that writes the store.
inline constexpr const char* kHintAbsent =
    "Se usi {app} su questo computer, il suo database è di solito lì; se non lo usi, spegni la "
    "fonte in Impostazioni › Fonti.";
inline constexpr const char* kHintNoPermission =
    "Orlea Zirta non ha il permesso di leggerlo: controlla i permessi del file e delle sue "
    "cartelle.";
inline constexpr const char* kHintNotAFile =
    "Al suo posto c'è una cartella o un file speciale: controlla che il percorso sia quello del "
    "database di {app}.";
inline constexpr const char* kHintNotADatabase =
    "Il file non è un database: forse non è quello di {app}, o è stato sovrascritto.";
inline constexpr const char* kHintDamaged =
    "Il database è rovinato: aprire {app} di solito lo ripara; finché è rovinato non lo leggo.";
inline constexpr const char* kHintFailed = "Riprova più tardi: può essere un blocco passeggero.";

}  // namespace zirta::scan_texts
