// The Mac stores' own parts of the two source reports (the schema report and the source
// report), which the store table names and the reports walk. Each writes plain lines to `out`,
// never stops on an error, and leaves its problems in `context`. Thread-compatible.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "zirta/core/debt.h"
#include "zirta/sources/database.h"
#include "zirta/sources/stores.h"

namespace zirta {

// One line of a report: names, addresses and dates from the databases stay one line and send
// no control sequence to the terminal.
void printReportLine(std::ostream& out, const std::string& text);

extern const SchemaSection kWhatsAppSchema;
extern const SchemaSection kMailSchema;
extern const SchemaSection kCallsSchema;

void whatsappFreshness(std::ostream& out, ScanContext& context,
                       const std::optional<std::filesystem::path>& database);
void messagesFreshness(std::ostream& out, ScanContext& context,
                       const std::optional<std::filesystem::path>& database);
void mailFreshness(std::ostream& out, ScanContext& context,
                   const std::optional<std::filesystem::path>& database);
void callsFreshness(std::ostream& out, ScanContext& context,
                    const std::optional<std::filesystem::path>& database);
// Signal Desktop's lines: where it was found, its version and where its key came from, its
// newest message and its conversations with unread messages.
void signalFreshness(std::ostream& out, ScanContext& context,
                     const std::optional<std::filesystem::path>& database);

}  // namespace zirta
