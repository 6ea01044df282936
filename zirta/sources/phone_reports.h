// The phone stores' own parts of the two source reports, which the store table names and the
// reports walk. Each writes plain lines to `out`, never stops on an error, and leaves its
// problems in `context`. Thread-compatible.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "zirta/core/debt.h"
#include "zirta/sources/stores.h"

namespace zirta {

extern const SchemaSection kChattyReportSection;
extern const SchemaSection kGnomeCallsReportSection;

void chattyFreshness(std::ostream& out, ScanContext& context,
                     const std::optional<std::filesystem::path>& database);
void gnomeCallsFreshness(std::ostream& out, ScanContext& context,
                         const std::optional<std::filesystem::path>& database);

}  // namespace zirta
