// Reading a Gloda index takes a few small statements around one large one:
//
//  1. The attribute definitions give the ids under which this profile's index keeps "from",
//     "read", "star" and the rest in each message's JSON, and the user's own identities (the
//     parameters of the bound "fromMe" definitions).
//  2. The folders are sorted into Inboxes and Sent folders by their indexing priority (Gloda
//     gives Inboxes 50 and Sent folders 60) or, should a user have changed it, their URI.
//  3. The live Inbox messages of the last 14 days are read with their JSON, which tells the
//     unread ones, who sent them and their marks. Only these few are parsed here.
//  4. The live messages of those threads tell when the user last wrote in each: unread mail
//     older than that has been answered.
//  5. The recipients of the Sent folders are the people the user has written to.
//  6. The identities of the senders give their addresses and names.
//
// The index lags behind the mail (Thunderbird indexes while it runs) and can be switched off:
// the newest indexed mail, the age of the index file against the mail folders, and prefs.js tell.

#include "zirta/sources/thunderbird.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "zirta/core/contacts.h"
#include "zirta/core/text_rules.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/files.h"
#include "zirta/sources/address_books.h"
#include "zirta/sources/database.h"
#include "zirta/sources/diagnostics.h"
#include "zirta/sources/gloda_attributes.h"
#include "zirta/sources/mail.h"
#include "zirta/sources/store_reports.h"
#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;

namespace {

// Seconds in a day; lags are whole days, so a gap of 1.9 days counts as 1.
constexpr int64_t kDay = 86400;
// A lag of this many whole days or more brings the stale warning in thunderbirdDebts.
constexpr int64_t kStaleDays = 2;
constexpr int64_t kInboxPriority = 50;
constexpr int64_t kSentPriority = 60;
// Gloda keeps dates in microseconds: they are divided by this to get seconds, and the window start
// is multiplied by the same 1000000 to compare with them.
constexpr double kMicroseconds = 1e6;
// Summary length in graphemes; summaryOf also scans at most four times this many bytes.
constexpr size_t kSummaryLength = 160;
// Mail folders walked for their newest file: enough for any real profile, bounded for a damaged
// one.
constexpr size_t kMaxMailFiles = 20000;

// Joins ids with commas for a list in a statement, e.g. {3, 7} gives "3,7". An empty list gives
// "NULL", so the filled statement never has nothing where the list goes.
std::string idList(const std::vector<int64_t>& ids) {
  if (ids.empty()) return "NULL";
  std::string out;
  for (int64_t id : ids) {
    if (!out.empty()) out += ',';
    out += std::to_string(id);
  }
  return out;
}

// Only the end of `text` is lowered, so `end` must be passed in lower case; ".../INBOX" matches
// "/inbox".
bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && lowerCase(text.substr(text.size() - end.size())) == end;
}

// Folder ids by role; folders that are neither are dropped.
struct Folders {
  std::vector<int64_t> inbox, sent;
};

// The Inbox test runs first, so a folder matching both tests (priority 50 with "/sent" in its URI)
// counts as an Inbox. The Sent test finds "/sent" anywhere in the lowered URI, e.g. ".../Sent
// Items". Column 2 of the row is not read.
Folders sortFolders(const Database& db, const SourceStatements& statements,
                    std::vector<std::string>& problems) {
  Folders folders;
  db.query(statements.thunderbirdFolders, problems, [&](sqlite3_stmt* row) {
    const int64_t id = sqlite3_column_int64(row, 0);
    const std::string uri = str(row, 1).value_or("");
    const int64_t priority = sqlite3_column_int64(row, 3);
    if (priority == kInboxPriority || endsWithIgnoringCase(uri, "/inbox")) {
      folders.inbox.push_back(id);
    } else if (priority == kSentPriority || lowerCase(uri).find("/sent") != std::string::npos) {
      folders.sent.push_back(id);
    }
  });
  return folders;
}

// One unread Inbox mail from unreadInbox, with its date already in seconds.
struct InboxMail {
  int64_t thread = 0;
  double date = 0;
  std::string messageId, body, subject;
  GlodaMessage attributes;
};

struct Identity {
  std::string address, name;
};

// The body's start on one line: white space collapsed, at most kSummaryLength characters.
std::string summaryOf(std::string_view body) {
  // nextCodePoint moves i past one code point. White space only sets a flag, and a single blank is
  // written before the next visible character, so leading and trailing blanks vanish: "  Hi\n\n
  // there " gives "Hi there". The byte cap of four per character is enough for that many code
  // points; validUTF8 and firstGraphemes then cut to whole graphemes.
  std::string line;
  bool space = false;
  for (size_t i = 0; i < body.size();) {
    size_t start = i;
    if (isWhiteSpace(nextCodePoint(body, i))) {
      space = !line.empty();
      continue;
    }
    if (space) line += ' ';
    space = false;
    line.append(body.substr(start, i - start));
    if (line.size() > kSummaryLength * 4) break;
  }
  return firstGraphemes(validUTF8(line), kSummaryLength);
}

// The newest file under the profile's mail folders, in seconds; nothing when there is none.
std::optional<double> newestMailFile(const std::filesystem::path& profile) {
  // The counter `seen` runs across both folders, so kMaxMailFiles bounds the whole walk. A walk
  // error ends that folder's walk only, symlinks are not followed, and an entry whose type cannot
  // be read is skipped.
  std::optional<double> newest;
  size_t seen = 0;
  for (const char* folder : {"Mail", "ImapMail"}) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(
        profile / folder, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator() && seen < kMaxMailFiles;
         it.increment(ec), ++seen) {
      std::error_code typeError;
      if (it->is_symlink(typeError) || !it->is_regular_file(typeError)) continue;
      if (std::optional<double> m = platform::modificationTime(it->path().string())) {
        // value_or(*m) makes the first time compare with itself, so `newest` starts at the first
        // file found.
        newest = std::max(newest.value_or(*m), *m);
      }
    }
  }
  return newest;
}

// Reads one opened index. readAttributes must run first: every JSON parse and the recipient query
// use the ids it fills into ids_.
class GlodaReader {
 public:
  GlodaReader(ScanContext& context, const SourceStatements& statements, const Database& db,
              const ThunderbirdPrefs& prefs)
      : context_(context), statements_(statements), db_(db), prefs_(prefs) {}

  // The debts of this index, and its count of unread threads; false when its schema does not
  // fit (the problem lines are added).
  bool read(std::vector<Debt>& debts, int64_t& unreadThreads) {
    if (!readAttributes()) return false;
    Folders folders = sortFolders(db_, statements_, context_.problems);
    std::vector<InboxMail> unread = unreadInbox(folders.inbox);
    // With no unread Inbox mail, `debts` and `unreadThreads` are left as the caller passed them.
    if (!unread.empty()) {
      std::vector<ThreadMail> thread = threadMails(unread);
      std::unordered_set<std::string> known = knownAddresses(folders.sent);
      std::unordered_map<int64_t, Identity> identities = identitiesOf(unread, thread);
      // Thread → the date of the user's newest mail in it.
      std::map<int64_t, double> answered;
      for (const ThreadMail& m : thread) {
        if (!isMine(m.attributes, identities)) continue;
        // try_emplace seeds a thread with its first mail of the user's, and max keeps the newest,
        // e.g. replies at 100 and 250 leave 250.
        double& newest = answered.try_emplace(m.thread, m.date).first->second;
        newest = std::max(newest, m.date);
      }
      debts = threadDebts(unread, answered, known, identities, unreadThreads);
    }
    return true;
  }

 private:
  // A definition whose third column is an integer carries that parameter (for the bound
  // definitions, the identity it names). A statement that cannot be prepared, or a required
  // attribute that is absent, stops the reading of this index with one problem line.
  bool readAttributes() {
    bool prepared =
        db_.query(statements_.thunderbirdAttributes, context_.problems, [&](sqlite3_stmt* row) {
          std::optional<int64_t> parameter;
          if (sqlite3_column_type(row, 2) == SQLITE_INTEGER) {
            parameter = sqlite3_column_int64(row, 2);
          }
          ids_.add(sqlite3_column_int64(row, 0), str(row, 1).value_or(""), parameter);
        });
    if (!prepared) {
      context_.problems.emplace_back(texts::kThunderbirdSchemaChanged);
      return false;
    }
    if (std::optional<std::string> name = ids_.missing()) {
      context_.problems.push_back(texts::fill(texts::kThunderbirdMissingAttribute, {*name}));
      return false;
    }
    return true;
  }

  // The window start is whole seconds: with now = 2,000,000.7 and a window of 1,209,600 s, since =
  // 790,400 × 1,000,000. Rows whose JSON does not parse are counted and reported in one line; read
  // mails and dates that cannot be represented are dropped without a line.
  std::vector<InboxMail> unreadInbox(const std::vector<int64_t>& inbox) {
    std::vector<InboxMail> mails;
    if (inbox.empty()) return mails;
    const int64_t since = (static_cast<int64_t>(std::trunc(context_.now)) -
                           static_cast<int64_t>(kDebtWindowSeconds)) *
                          1000000;
    int64_t unreadable = 0;
    Statement stmt =
        db_.prepare(withValues(statements_.thunderbirdInbox,
                               {{"since", std::to_string(since)}, {"inbox", idList(inbox)}}),
                    context_.problems);
    if (!stmt) {
      context_.problems.emplace_back(texts::kThunderbirdSchemaChanged);
      return mails;
    }
    while (stmt.step()) {
      sqlite3_stmt* row = stmt.get();
      std::optional<GlodaMessage> attributes = readGlodaAttributes(str(row, 4).value_or(""), ids_);
      if (!attributes) {
        ++unreadable;
        continue;
      }
      if (attributes->read) continue;
      const double date = static_cast<double>(sqlite3_column_int64(row, 2)) / kMicroseconds;
      if (!representableMoment(date)) continue;
      mails.push_back({.thread = sqlite3_column_int64(row, 1),
                       .date = date,
                       .messageId = str(row, 3).value_or(""),
                       .body = str(row, 5).value_or(""),
                       .subject = str(row, 6).value_or(""),
                       .attributes = *attributes});
    }
    if (unreadable > 0) {
      context_.problems.push_back(
          texts::fill(texts::kThunderbirdBadAttributes, {std::to_string(unreadable)}));
    }
    return mails;
  }

  // Any live mail of an unread mail's thread, the user's own included; only its sender marks are
  // needed.
  struct ThreadMail {
    int64_t thread = 0;
    double date = 0;
    GlodaMessage attributes;
  };

  // The set removes repeated thread ids before they go into the list. Rows with bad JSON are
  // skipped here without being counted.
  std::vector<ThreadMail> threadMails(const std::vector<InboxMail>& unread) {
    std::set<int64_t> threads;
    for (const InboxMail& m : unread) threads.insert(m.thread);
    std::vector<ThreadMail> mails;
    db_.query(
        withValues(statements_.thunderbirdThreads,
                   {{"threads", idList({threads.begin(), threads.end()})}}),
        context_.problems, [&](sqlite3_stmt* row) {
          std::optional<GlodaMessage> m = readGlodaAttributes(str(row, 2).value_or(""), ids_);
          if (!m) return;
          mails.push_back({sqlite3_column_int64(row, 0),
                           static_cast<double>(sqlite3_column_int64(row, 1)) / kMicroseconds, *m});
        });
    return mails;
  }

  // Written by the user: marked so by the index, or from one of the addresses of prefs.js.
  bool isMine(const GlodaMessage& m,
              const std::unordered_map<int64_t, Identity>& identities) const {
    if (m.fromMe) return true;
    if (!m.from) return false;
    if (std::find(ids_.myIdentities.begin(), ids_.myIdentities.end(), *m.from) !=
        ids_.myIdentities.end()) {
      return true;
    }
    auto it = identities.find(*m.from);
    return it != identities.end() && std::find(prefs_.addresses.begin(), prefs_.addresses.end(),
                                               it->second.address) != prefs_.addresses.end();
  }

  // Addresses of the to, cc and bcc recipients of mail in the Sent folders, under this index's
  // attribute ids. A NULL address is added as "", but threadDebts never files a debt under an
  // empty address.
  std::unordered_set<std::string> knownAddresses(const std::vector<int64_t>& sent) {
    std::unordered_set<std::string> known;
    if (sent.empty()) return known;
    db_.query(withValues(statements_.thunderbirdKnown, {{"sent", idList(sent)},
                                                        {"to", std::to_string(ids_.to)},
                                                        {"cc", std::to_string(ids_.cc)},
                                                        {"bcc", std::to_string(ids_.bcc)}}),
              context_.problems,
              [&](sqlite3_stmt* row) { known.insert(str(row, 0).value_or("")); });
    return known;
  }

  // Senders of both the unread and the thread mails are looked up at once, so isMine can check
  // thread replies by address too. With no senders the list is "NULL".
  std::unordered_map<int64_t, Identity> identitiesOf(const std::vector<InboxMail>& unread,
                                                     const std::vector<ThreadMail>& thread) {
    std::set<int64_t> wanted;
    for (const InboxMail& m : unread) {
      if (m.attributes.from) wanted.insert(*m.attributes.from);
    }
    for (const ThreadMail& m : thread) {
      if (m.attributes.from) wanted.insert(*m.attributes.from);
    }
    std::unordered_map<int64_t, Identity> identities;
    db_.query(withValues(statements_.thunderbirdIdentities,
                         {{"ids", idList({wanted.begin(), wanted.end()})}}),
              context_.problems, [&](sqlite3_stmt* row) {
                identities[sqlite3_column_int64(row, 0)] = {str(row, 1).value_or(""),
                                                            str(row, 2).value_or("")};
              });
    return identities;
  }

  // Address-book problems are added only once, since one context is shared by every profile read.
  // Mails by the user are skipped. A mail waits only when no reply of the user's in its thread is
  // as new as it, and when its sender is known or it is starred or important and not from a
  // mailing list. Example: unread mails at 100 and 200, reply at 150: only 200 waits, so unread =
  // 1.
  std::vector<Debt> threadDebts(const std::vector<InboxMail>& unread,
                                const std::map<int64_t, double>& answered,
                                const std::unordered_set<std::string>& known,
                                const std::unordered_map<int64_t, Identity>& identities,
                                int64_t& unreadThreads) {
    const AddressBooks& books = addressBooks(context_.home);
    const ContactNames& names = books.names;
    for (const std::string& problem : books.problems) {
      if (std::find(context_.problems.begin(), context_.problems.end(), problem) ==
          context_.problems.end()) {
        context_.problems.push_back(problem);
      }
    }
    std::set<int64_t> unreadSeen;
    // Threads in the order of their first waiting mail; each with its waiting mails.
    std::vector<int64_t> order;
    std::map<int64_t, std::vector<const InboxMail*>> waiting;
    for (const InboxMail& m : unread) {
      if (isMine(m.attributes, identities)) continue;
      auto from = m.attributes.from ? identities.find(*m.attributes.from) : identities.end();
      const std::string address = from != identities.end() ? from->second.address : "";
      unreadSeen.insert(m.thread);
      // Equal dates count as answered.
      if (auto own = answered.find(m.thread); own != answered.end() && own->second >= m.date) {
        continue;
      }
      const bool marked = m.attributes.starred || m.attributes.important;
      if (!known.contains(address) && !(marked && !m.attributes.mailingList)) continue;
      // Mails without a resolved sender identity have an empty address and end here, so
      // identities.at below always finds the first mail's sender.
      if (address.empty()) continue;
      auto [it, added] = waiting.try_emplace(m.thread);
      if (added) order.push_back(m.thread);
      it->second.push_back(&m);
    }
    // Counts every thread with an unread mail not by the user, answered or filtered ones included.
    unreadThreads = static_cast<int64_t>(unreadSeen.size());

    std::vector<Debt> debts;
    for (int64_t thread : order) {
      const std::vector<const InboxMail*>& mails = waiting[thread];
      const InboxMail& first = *mails.front();
      // Automated senders, matched by substring against kMailSenderPatterns, give no debt but
      // still count among the unread threads.
      const Identity& sender = identities.at(*first.attributes.from);
      if (std::any_of(
              kMailSenderPatterns.begin(), kMailSenderPatterns.end(),
              [&](std::string_view p) { return sender.address.find(p) != std::string::npos; })) {
        continue;
      }
      std::string name = sender.name;
      // A name that is empty or only the address (lowered) is replaced by the address-book name,
      // else by the address.
      if (name.empty() || lowerCase(name) == sender.address) {
        auto it = names.find(sender.address);
        name = it != names.end() ? it->second : sender.address;
      }
      const std::string summary = summaryOf(first.body);
      Debt debt;
      debt.channel = kChannelMail;
      debt.who = clean(name);
      debt.text =
          summary.empty() ? first.subject : first.subject + std::string(texts::kDash) + summary;
      debt.asks = asksSomething(first.subject + " " + summary);
      debt.date = first.date;
      debt.unread = static_cast<int64_t>(mails.size());
      debt.handle = sender.address;
      // The link opens the newest waiting mail, while the text and date come from the oldest.
      if (!mails.back()->messageId.empty()) debt.link = thunderbirdLink(mails.back()->messageId);
      debts.push_back(std::move(debt));
    }
    return debts;
  }

  // Not const: problems are appended to it.
  ScanContext& context_;
  const SourceStatements& statements_;
  const Database& db_;
  const ThunderbirdPrefs& prefs_;
  // Filled by readAttributes and read by every later query and parse.
  GlodaAttributeIds ids_;
};

// The lag of the index, in whole days: since its newest mail, or behind the newest mail file.
int64_t lagDays(const ThunderbirdReading& reading, const std::filesystem::path& profile,
                double now) {
  int64_t days = 0;
  if (reading.latest) {
    // The newest mail's time is cut to whole seconds before the day count: 5.5 days ago gives 5.
    days = static_cast<int64_t>(std::trunc((now - std::trunc(*reading.latest)) / kDay));
  }
  std::optional<double> indexTime = platform::modificationTime(reading.index.string());
  std::optional<double> mailTime = newestMailFile(profile);
  // Counts only when the mail files are newer than the index: mail 3.2 days newer gives 3, and the
  // larger of the two day counts is returned.
  if (indexTime && mailTime && *mailTime > *indexTime) {
    days = std::max(days, static_cast<int64_t>(std::trunc((*mailTime - *indexTime) / kDay)));
  }
  return days;
}

}  // namespace

std::filesystem::path glodaPath(const std::filesystem::path& profile) {
  return profile / "global-messages-db.sqlite";
}

std::string thunderbirdLink(std::string_view messageId) {
  // Brackets are removed only as a pair: "<a@b>" gives "mid:a@b", while "<a@b" stays whole.
  if (messageId.size() >= 2 && messageId.front() == '<' && messageId.back() == '>') {
    messageId = messageId.substr(1, messageId.size() - 2);
  }
  return "mid:" + std::string(messageId);
}

std::vector<std::filesystem::path> thunderbirdWatched(const std::filesystem::path& profilesIni) {
  std::vector<std::filesystem::path> files = {profilesIni};
  // profiles.ini is read up to 1 MiB; if it cannot be read, only its own path is watched.
  std::optional<std::string> ini = platform::readFile(profilesIni, size_t{1} << 20);
  if (!ini) return files;
  size_t listed = 0;
  for (const ThunderbirdProfile& p :
       profilesFromIni(*ini, profilesIni.parent_path(), kMaxThunderbirdProfiles, listed)) {
    std::filesystem::path index = glodaPath(p.folder), journal = index;
    journal += "-journal";
    files.push_back(index);
    files.push_back(journal);
  }
  return files;
}

// One reading is recorded for each profile with an index file, opened or not; a profile without
// one adds only the indexer-off line, when prefs.js says so. A schema that does not fit adds no
// count, no debts and no newest date. A switched-off indexer takes the place of the stale warning.
std::vector<Debt> thunderbirdDebts(ScanContext& context, const std::filesystem::path& root,
                                   const SourceStatements& statements,
                                   std::vector<ThunderbirdReading>* readings) {
  std::vector<Debt> debts;
  for (const ThunderbirdProfile& profile :
       thunderbirdProfiles(root, context.home, context.problems)) {
    const ThunderbirdPrefs prefs = thunderbirdPrefs(profile.folder);
    ThunderbirdReading reading;
    reading.index = glodaPath(profile.folder);
    if (platform::regularFileStatus(reading.index) == platform::FileStatus::kNotFound) {
      if (prefs.indexerOff) context.problems.emplace_back(texts::kThunderbirdIndexerOff);
      continue;
    }
    const std::string busy =
        texts::fill(texts::kThunderbirdBusy, {reading.index.filename().string()});
    std::optional<Database> db = Database::openWaitingOnce(reading.index, context.problems, busy);
    if (!db) {
      if (readings) readings->push_back(reading);
      continue;
    }
    reading.opened = true;
    db->query("PRAGMA user_version", context.problems,
              [&](sqlite3_stmt* row) { reading.version = sqlite3_column_int64(row, 0); });
    std::vector<Debt> found;
    if (!GlodaReader(context, statements, *db, prefs).read(found, reading.unreadThreads)) {
      if (readings) readings->push_back(reading);
      continue;
    }
    context.read[kChannelMail] += reading.unreadThreads;
    debts.insert(debts.end(), std::make_move_iterator(found.begin()),
                 std::make_move_iterator(found.end()));
    db->query(statements.thunderbirdLatest, context.problems, [&](sqlite3_stmt* row) {
      // An index with no live mail returns NULL and leaves `latest` unset.
      if (sqlite3_column_type(row, 0) == SQLITE_NULL) return;
      const double latest = static_cast<double>(sqlite3_column_int64(row, 0)) / kMicroseconds;
      if (representableMoment(latest)) reading.latest = latest;
    });
    if (prefs.indexerOff) {
      context.problems.emplace_back(texts::kThunderbirdIndexerOff);
    } else if (int64_t days = lagDays(reading, profile.folder, context.now); days >= kStaleDays) {
      context.problems.push_back(texts::fill(texts::kThunderbirdStale, {std::to_string(days)}));
    }
    if (readings) readings->push_back(reading);
  }
  return debts;
}

// The roots and profiles are searched in order, and the first index holding a live mail with that
// id gives the answer; a found mail whose subject is NULL gives "". Problems are gathered only to
// be dropped. SQLITE_TRANSIENT makes SQLite copy the id before the step.
std::optional<std::string> thunderbirdSubject(const std::filesystem::path& home,
                                              std::string_view messageId) {
  std::vector<std::string> problems;
  for (const std::filesystem::path& root : thunderbirdRoots(home)) {
    for (const ThunderbirdProfile& profile : thunderbirdProfiles(root, home, problems)) {
      std::optional<Database> db = Database::open(glodaPath(profile.folder), problems);
      if (!db) continue;
      Statement stmt = db->prepare(
          "SELECT t.c1subject FROM messages m JOIN messagesText_content t ON t.docid = m.id "
          "WHERE m.headerMessageID = ? AND m.deleted = 0 LIMIT 1",
          problems);
      if (!stmt) continue;
      sqlite3_bind_text(stmt.get(), 1, messageId.data(), static_cast<int>(messageId.size()),
                        SQLITE_TRANSIENT);
      if (stmt.step()) return str(stmt.get(), 0).value_or("");
    }
  }
  return std::nullopt;
}

void thunderbirdFreshness(std::ostream& out, ScanContext& context,
                          const std::optional<std::filesystem::path>& profilesIni) {
  if (!profilesIni) return;
  // A separate context, so this report's problems and unread counts stay out of the caller's scan.
  ScanContext reading(context.home, context.now);
  std::vector<ThunderbirdReading> readings;
  thunderbirdDebts(reading, profilesIni->parent_path(), scanStatements(), &readings);
  // Both flags are drawn from the problems of all profiles together, so each opened profile's line
  // shows them alike.
  const bool schemaChanged =
      std::any_of(reading.problems.begin(), reading.problems.end(),
                  [](const std::string& p) { return p.find("schema") != std::string::npos; });
  const bool indexerOff = std::find(reading.problems.begin(), reading.problems.end(),
                                    texts::kThunderbirdIndexerOff) != reading.problems.end();
  for (const ThunderbirdReading& r : readings) {
    const std::string where = r.index.parent_path().string();
    if (!r.opened) {
      printReportLine(out, texts::fill(texts::kSourcesThunderbirdUnreadable, {where}));
      continue;
    }
    std::string state;
    if (schemaChanged) state += texts::kStateSchemaChanged;
    if (indexerOff) state += texts::kStateIndexerOff;
    printReportLine(out,
                    texts::fill(texts::kSourcesThunderbird,
                                {where, std::to_string(r.version), sourceAge(r.latest, context.now),
                                 std::to_string(r.unreadThreads), state}));
  }
}

}  // namespace zirta
