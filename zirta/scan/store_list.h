// The list of message stores as the user reads it: for every store of the table, where it is
// looked for, what was found there, whether it could be read and how many conversations it
// gave, with what to do when it could not be read. The command line prints it
// (`--fonti --tutte`); the scene asks for it (/api/fonti). Pure functions of a scan;
// thread-safe.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "zirta/core/debt.h"

namespace zirta {

// The stores that opened, among those switched on.
int readableStores(const Scan& scan);

// What to do about a store in `state`, for the application that writes it; empty when there is
// nothing to do (read, or switched off).
std::string storeHint(StoreState state, const std::string& application);

// One heading line, then for every store: "{name}: {state}", "   cercata in {where}", then the
// path found or the problem line, then the hint, each on its own line.
void printStoreList(std::ostream& out, const Scan& scan);

// {"fonti": [{"id", "nome", "interruttori" (the scene's keys of its switches), "accesa",
// "cercataIn", "percorso" (text, or null when there was no place to look), "trovata", "stato"
// (one of "letta", "spenta", "assente", "permessi", "nonFile", "nonDatabase", "danneggiata",
// "errore"), "testo" (the state in words), "problema" (the problem line, or ""), "consiglio",
// "conversazioni", "applicazione"}], "leggibili", "accese"}
nlohmann::json storeListJSON(const Scan& scan);

}  // namespace zirta
