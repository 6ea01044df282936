// Fixture stores of phones: GNOME Calls' call history and Chatty's history, created with their
// applications' schemas (carried here, so that a clone alone can build them) and filled from
// compact descriptions. Building errors are programming errors: the builder prints the SQLite
// message and aborts. Thread-compatible.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zirta::testing {

// The statements that create each store, as its application does.
extern const char* const kGnomeCallsSchema;
extern const char* const kChattySchema;

// One row of GNOME Calls' table. Dates are seconds since 1970, written as GNOME Calls writes
// them ("2026-03-10T10:02:03.250000Z"); `startText` replaces the start with any text.
struct GnomeCall {
  std::string target;
  bool inbound = true;
  std::optional<double> start;
  std::optional<double> answered;  // NULL: never answered
  std::optional<std::string> startText;
};

// Creates the store at `db` when missing and adds the calls in order.
void addGnomeCalls(const std::filesystem::path& db, const std::vector<GnomeCall>& calls);

// One Chatty message. `sender` is the sending user's username (a number for SMS); empty for
// the user's own messages, which have no sender row.
struct ChattyMessage {
  int direction = 1;  // -1 from the user, 1 incoming, 0 system
  std::string body;
  double time = 0;  // seconds since 1970
  std::string sender;
  std::string senderAlias;  // users.alias; empty: NULL
};

// One thread with its messages, ids given in order. `firstUnread` indexes the first unread
// message (nothing: last_read_id NULL); `lastReadId` writes that raw id instead.
struct ChattyThread {
  std::string name;   // the other party's number, or the group's identifier
  std::string alias;  // empty: NULL
  int type = 0;       // 0 direct, 1 group
  int protocol = 3;   // the account's: 1 SMS, 2 MMS, 3 both, 4 and up others
  std::vector<ChattyMessage> messages;
  std::optional<size_t> firstUnread;
  std::optional<int64_t> lastReadId;
};

// Creates the store at `db` when missing and adds the threads, each with an account of its
// protocol.
void addChattyThreads(const std::filesystem::path& db, const std::vector<ChattyThread>& threads);

// Runs `sql` on the SQLite file `db`, creating it when missing.
void execSql(const std::filesystem::path& db, const std::string& sql);

// `text` as an SQL string literal.
std::string sqlText(const std::string& text);

// A moment as GNOME Calls writes it: UTC with six decimals and "Z".
std::string gnomeCallsText(double seconds);

}  // namespace zirta::testing
