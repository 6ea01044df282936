// Where Mail keeps a message: its account and mailbox, read from Mail's index so that a reply
// script can look in the right mailbox first. Thread-safe; each call opens the index on its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zirta {

struct MailLocation {
  std::optional<std::string> account;  // the mail account's identifier
  std::optional<std::string> mailbox;  // the mailbox's name, as the last part of its path
};

// Looks up the message whose Message-ID header is `messageID` wrapped in "<" and ">" in the
// current Mail index under `home`, preferring a copy in an inbox. The identifier comes from a
// mail header and is bound as a value, never written into the statement. Nothing at all when the
// index is missing or unreadable, the message is not there, or its mailbox URL has no host; only
// the account when the URL has no path.
MailLocation mailLocation(const std::string& messageID, const std::filesystem::path& home);

}  // namespace zirta
