// GNOME Calls, the phone application of Linux phones: its call history ($XDG_DATA_HOME/calls/
// records.db) gives missed-call debts with the rules of the call history source. Thread-
// compatible: each call uses only its own context.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "zirta/core/debt.h"
#include "zirta/sources/statements.h"

namespace zirta {

// Where GNOME Calls keeps its history under `home`.
std::filesystem::path gnomeCallsPath(const std::filesystem::path& home);

// A date as GNOME Calls writes it: ISO 8601 in UTC with or without microseconds
// ("2024-05-01T10:02:03.123456Z"), as seconds since 1970. Nothing for any other text.
std::optional<double> gnomeCallsDate(std::string_view text);

// Debts of the missed calls of the last 24 hours (inbound, never answered), one per caller,
// cleared by a later call answered or made with that caller. Nothing, and no problem, when the
// history does not exist; calls whose start is not an ISO text are left out with one line.
// Adds to context.read["Chiamate"].
std::vector<Debt> gnomeCallsDebts(ScanContext& context,
                                  const SourceStatements& statements = scanStatements());

}  // namespace zirta
