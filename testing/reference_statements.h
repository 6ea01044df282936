// The plain statements of the source readers, each written in the most direct way, without
// regard to how SQLite executes it. They define what the sources read: the differential test
// holds the scan's own statements to the same rows, and the scan benchmark times them as its
// floor.
#pragma once

#include "zirta/sources/statements.h"

namespace zirta::testing {

const SourceStatements& referenceStatements();

}  // namespace zirta::testing
