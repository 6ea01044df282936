// Every text of the scan that the user sees, in one place: the reasons why a debt is urgent. Each
// "{name}" in a pattern is a place for one value, filled in order. Constants; thread-safe.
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

}  // namespace zirta::scan_texts
