// Where the outside databases live under a home folder. Thread-safe.
#pragma once

#include <filesystem>
#include <optional>

#include "zirta/core/debt.h"

namespace zirta {

std::filesystem::path messagesPath(const std::filesystem::path& home);
std::filesystem::path waPath(const std::filesystem::path& home);
std::filesystem::path callDBPath(const std::filesystem::path& home);

// The current Mail index: the first "V{n}" folder under Library/Mail, highest n first, that holds
// MailData/Envelope Index. With no "V" folder at all, adds the problem line about it to
// `context` and gives nothing; with folders but no index, gives nothing silently.
std::optional<std::filesystem::path> mailIndexPath(ScanContext& context);

}  // namespace zirta
