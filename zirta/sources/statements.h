// The SQL statements the source readers run, one set for the whole scan. Each statement is a
// pattern whose "{since}", "{chat}", "{limit}", "{thread}", "{firstUnread}" and other named
// places are filled with values before it is prepared. The readers take the set as a parameter,
// so that the same reading can run on other statements that give the same rows (the test tree
// keeps such a set, against which the scan's own statements are checked). Constants; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zirta {

struct SourceStatements {
  // Messages: the unread incoming texts of one-to-one chats after {since}, oldest first.
  std::string_view messages;
  // WhatsApp: the one-to-one chats with unread messages ({personalJidSuffix}: the domain of
  // personal accounts).
  std::string_view whatsappChats;
  // WhatsApp: the last {limit} messages of chat {chat}, newest first.
  std::string_view whatsappMessages;
  // WhatsApp: the groups with unread messages.
  std::string_view whatsappGroups;
  // Mail: one row per unread inbox thread after {since} from a known or important sender.
  std::string_view mailThreads;
  // Mail: the number of unread inbox threads after {since}.
  std::string_view mailCount;
  // Mail: the date of the newest mail.
  std::string_view mailLatest;
  // Calls: the calls after {since}, oldest first.
  std::string_view calls;
  // GNOME Calls: every call, with its target, start, answer and direction.
  std::string_view gnomeCalls;
  // Chatty: the SMS and MMS threads that have unread messages, with whether the first unread
  // message exists.
  std::string_view chattyThreads;
  // Chatty: the messages of thread {thread} from the one before message {firstUnread}, in order.
  std::string_view chattyMessages;

  // Thunderbird's global index. The places hold lists of ids ("1,2"; "NULL" for none) and
  // {since} is in microseconds.
  // The built-in attribute definitions: id, name, parameter.
  std::string_view thunderbirdAttributes;
  // The folders: id, URI, name, indexing priority.
  std::string_view thunderbirdFolders;
  // The live messages in folders {inbox} after {since}, oldest first: id, thread, date,
  // Message-ID, attributes, the start of the body, subject.
  std::string_view thunderbirdInbox;
  // The live messages of threads {threads}: thread, date, attributes.
  std::string_view thunderbirdThreads;
  // The addresses the live messages in folders {sent} were sent to (attributes {to}, {cc},
  // {bcc}), lower-cased.
  std::string_view thunderbirdKnown;
  // Identities {ids}: id, address lower-cased, the contact's name.
  std::string_view thunderbirdIdentities;
  // The date of the newest live message.
  std::string_view thunderbirdLatest;
  // An iPhone's address book: the phones (property 3) and e-mail addresses (4) of each card
  // with its given and family name, card by card.
  std::string_view iosAddressBook;

  // Evolution's mail summary (folders.db). {table} is a folder's table, quoted; dates are
  // seconds.
  // The tables of the database.
  std::string_view evolutionTables;
  // The folders up to 3.56 (one table each, named by the folder): name.
  std::string_view evolutionFolders;
  // The folders from 3.58 (table messages_{id}): name, id.
  std::string_view evolutionFolderIds;
  // The unread mails of {table} after {since} (not seen, deleted or junk), oldest first: uid,
  // flags, date, subject, sender, thread hashes, preview, mailing list.
  std::string_view evolutionUnread;
  // The mails of {table} after {since}, not deleted: date, thread hashes.
  std::string_view evolutionSent;
  // The recipients of the mails of {table}, not deleted: To, Cc.
  std::string_view evolutionKnown;
  // The date of the newest mail of {table}, not deleted.
  std::string_view evolutionLatest;
};

// The statements the scan runs.
const SourceStatements& scanStatements();

// `pattern` with every "{name}" of `values` replaced by its value.
std::string withValues(std::string_view pattern,
                       const std::vector<std::pair<std::string_view, std::string>>& values);

}  // namespace zirta
