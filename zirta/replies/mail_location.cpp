/*
 * Finds which Mail account and mailbox hold a message. It opens Mail's index under the given home
 * and runs one statement that joins the message's Message-ID header to its mailbox URL, inbox
 * copies first. It then splits that URL into its host and the last part of its path. Each call
 * builds its own scan context and database handle, so calls share no state.
 */
#include "zirta/replies/mail_location.h"

#include <vector>

#include "zirta/core/debt.h"
#include "zirta/platform/uri.h"
#include "zirta/replies/addresses.h"
#include "zirta/sources/database.h"
#include "zirta/sources/paths.h"

namespace zirta {

namespace {

// LIKE '%/INBOX' sorts any mailbox whose URL ends in /INBOX first; LIMIT 1 keeps a single row.
constexpr const char* kMailboxOfMessage =
    "SELECT mb.url FROM messages m JOIN message_global_data g ON g.ROWID = m.global_message_id\n"
    "JOIN mailboxes mb ON mb.ROWID = m.mailbox WHERE g.message_id_header = ?\n"
    "ORDER BY CASE WHEN mb.url LIKE '%/INBOX' THEN 0 ELSE 1 END LIMIT 1";

std::optional<std::string> mailboxURL(const std::string& messageID,
                                      const std::filesystem::path& home) {
  ScanContext context(home);
  std::optional<std::filesystem::path> path = mailIndexPath(context);
  if (!path) return std::nullopt;
  std::optional<Database> db = Database::open(*path, context.problems);
  if (!db) return std::nullopt;
  Statement statement = db->prepare(kMailboxOfMessage, context.problems);
  if (!statement) return std::nullopt;
  const std::string header = "<" + messageID + ">";
  if (sqlite3_bind_text(statement.get(), 1, header.data(), static_cast<int>(header.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    return std::nullopt;
  }
  // No row means the message is not in the index.
  if (!statement.step()) return std::nullopt;
  return str(statement.get(), 0);
}

}  // namespace

MailLocation mailLocation(const std::string& messageID, const std::filesystem::path& home) {
  std::optional<std::string> url = mailboxURL(messageID, home);
  if (!url) return {};
  std::optional<platform::URIParts> parts = platform::parseURI(*url);
  if (!parts || parts->host.empty()) return {};

  MailLocation location{.account = parts->host};
  std::string_view path = parts->path;
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return location;
  // With no slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken;
  // "[Gmail]/Importanti" gives "Importanti".
  std::string_view last = path.substr(path.rfind('/') + 1);
  std::string decoded = percentDecoded(last);
  // When decoding yields an empty string, the undecoded part is kept.
  location.mailbox = decoded.empty() ? std::string(last) : decoded;
  return location;
}

}  // namespace zirta
