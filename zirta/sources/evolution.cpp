// Evolution stores no thread: a mail's summary row keeps, in "part", 64-bit hashes of its own
// Message-ID and of each Message-ID its References name. A thread is rebuilt as the set of
// mails joined by shared hashes (a mail joins the thread of any mail whose hash it lists), with
// a union of hashes: each mail unites its own hash with every hash it references, so two replies
// to a mail that is not in the summary still meet.
//
// Per account: the unread Inbox mails of the last 14 days, the Sent mails of the same days
// (a reply of the user's newer than the unread mails of its thread answers them), and the
// recipients of all Sent mail (the people the user has written to).

#include "zirta/sources/evolution.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "zirta/core/contacts.h"
#include "zirta/core/percent_encoding.h"
#include "zirta/core/text_rules.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/home.h"
#include "zirta/platform/percent_decoding.h"
#include "zirta/sources/address_books.h"
#include "zirta/sources/database.h"
#include "zirta/sources/diagnostics.h"
#include "zirta/sources/evolution_accounts.h"
#include "zirta/sources/mail.h"
#include "zirta/sources/store_reports.h"
#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;

namespace {

// Mask tested against the flags column. A flagged mail that is not list mail becomes a debt even
// when its sender was never written to.
constexpr int64_t kFlagged = 8;
// The preview is cut to this many graphemes. `summaryOf` stops gathering bytes at four times this
// length, so long previews are never copied whole.
constexpr size_t kSummaryLength = 160;
// Cap on the summaries taken from one mail folder.
constexpr size_t kMaxAccounts = 256;

using Hash = std::pair<uint64_t, uint64_t>;

struct HashOf {
  // Mixes both halves into one size_t. Pairs that collide only share a bucket and still compare
  // unequal.
  size_t operator()(const Hash& h) const { return std::hash<uint64_t>()(h.first * 31 + h.second); }
};

// A union of hashes: each thread is the set of hashes its mails share.
class Threads {
 public:
  // `try_emplace` makes an unseen hash its own root, so any hash can be asked for. Every parent
  // stored is also a key, so `find` never fails. For a→b→c, the loop points a at c, then b at c,
  // and returns c.
  Hash root(Hash h) {
    auto it = parent_.try_emplace(h, h).first;
    while (it->second != it->first) {
      auto up = parent_.find(it->second);
      it->second = up->second;  // halves the path
      it = up;
    }
    return it->first;
  }
  void join(Hash a, Hash b) {
    Hash ra = root(a), rb = root(b);
    // Hangs the root of `a` under the root of `b`. No rank is kept; the path halving in `root`
    // keeps chains short.
    if (ra != rb) parent_[ra] = rb;
  }
  // Joins a mail's hashes and gives one of them, or nothing when it has none.
  std::optional<Hash> add(const std::vector<Hash>& hashes) {
    // `hashes[0]` is the mail's own Message-ID hash, as `threadHashes` puts it first. Returning it
    // lets `root` find the thread again once every folder has been read.
    if (hashes.empty()) return std::nullopt;
    for (size_t i = 1; i < hashes.size(); ++i) join(hashes[0], hashes[i]);
    return hashes[0];
  }

 private:
  std::unordered_map<Hash, Hash, HashOf> parent_;
};

// Doubles each embedded quote so a folder name stays one identifier: a"b becomes "a""b".
std::string quotedIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Case-insensitive, so "INBOX" and "Inbox" both match, and nothing else does.
bool isInbox(std::string_view folder) { return lowerCase(folder) == "inbox"; }

// A configured Sent folder must match exactly, case included. Without one, any name containing
// "sent" or "inviat" in lower case counts, such as "Posta inviata".
bool isSent(std::string_view folder, std::string_view configured) {
  if (!configured.empty()) return folder == configured;
  const std::string lower = lowerCase(folder);
  return lower.find("sent") != std::string::npos || lower.find("inviat") != std::string::npos;
}

struct Folder {
  std::string name, table;
};

struct Unread {
  std::string uid, subject, from, preview;
  double date = 0;
  bool flagged = false, list = false;
  std::optional<Hash> hash;
};

// Turns each run of white space into one space and drops leading and trailing white space. For
// example, "  Ciao\n\n  a tutti " becomes "Ciao a tutti". The result is made valid UTF-8 and cut
// to 160 graphemes.
std::string summaryOf(std::string_view preview) {
  std::string line;
  bool space = false;
  for (size_t i = 0; i < preview.size() && line.size() < kSummaryLength * 4;) {
    size_t start = i;
    if (isWhiteSpace(nextCodePoint(preview, i))) {
      space = !line.empty();
      continue;
    }
    if (space) line += ' ';
    space = false;
    line.append(preview.substr(start, i - start));
  }
  return firstGraphemes(validUTF8(line), kSummaryLength);
}

// Reads one summary database: first its folder list, then each Inbox and Sent folder, then it
// turns the unanswered threads into debts. `schemaChanged_` carries the failure of the folder
// query into `read`.
class SummaryReader {
 public:
  SummaryReader(ScanContext& context, const SourceStatements& statements, const Database& db,
                std::string account, const EvolutionAccount* registered,
                const std::unordered_set<std::string>& mine, bool wantLatest)
      : context_(context),
        statements_(statements),
        db_(db),
        account_(std::move(account)),
        registered_(registered),
        mine_(mine),
        wantLatest_(wantLatest) {}

  bool read(std::vector<Debt>& debts, EvolutionReading& reading) {
    std::vector<Folder> folders = listFolders(reading.newLayout);
    // `false` only when the folder query could not be prepared. A readable summary with no folders
    // returns true with no debts.
    if (folders.empty() && schemaChanged_) return false;
    const int64_t since =
        static_cast<int64_t>(std::trunc(context_.now)) - static_cast<int64_t>(kDebtWindowSeconds);
    const std::string sinceText = std::to_string(since);
    // An empty name makes `isSent` guess from folder names.
    const std::string sent = registered_ ? registered_->sentFolder : "";

    Threads threads;
    std::vector<std::pair<const Folder*, Unread>> unread;
    // Keys are thread roots. They are filled only after every folder has been read, because a mail
    // in a later folder can still merge two threads and change their root.
    std::map<Hash, double> ownNewest;  // by hash until the threads are complete
    std::vector<std::pair<Hash, double>> own;
    std::unordered_set<std::string> known;
    for (const Folder& folder : folders) {
      const std::vector<std::pair<std::string_view, std::string>> values = {
          {"table", quotedIdentifier(folder.table)}, {"since", sinceText}};
      // The newest mail only tells the reports how fresh the summary is.
      if (wantLatest_) {
        // NULL results and dates out of range are skipped. The newest of all folders is kept.
        db_.query(withValues(statements_.evolutionLatest, values), context_.problems,
                  [&](sqlite3_stmt* row) {
                    if (sqlite3_column_type(row, 0) == SQLITE_NULL) return;
                    double latest = sqlite3_column_double(row, 0);
                    if (representableMoment(latest)) {
                      reading.latest = std::max(reading.latest.value_or(latest), latest);
                    }
                  });
      }
      // Inbox is tested first, so an Inbox folder is never read as Sent.
      if (isInbox(folder.name)) {
        db_.query(withValues(statements_.evolutionUnread, values), context_.problems,
                  [&](sqlite3_stmt* row) {
                    Unread u{.uid = str(row, 0).value_or(""),
                             .subject = str(row, 3).value_or(""),
                             .from = str(row, 4).value_or(""),
                             .preview = str(row, 6).value_or(""),
                             .date = sqlite3_column_double(row, 2),
                             .flagged = (sqlite3_column_int64(row, 1) & kFlagged) != 0,
                             .list = !str(row, 7).value_or("").empty()};
                    // The date check comes before `threads.add`, so a mail with an unusable date
                    // joins no thread.
                    if (!representableMoment(u.date)) return;
                    u.hash = threads.add(threadHashes(str(row, 5).value_or("")));
                    unread.emplace_back(&folder, std::move(u));
                  });
      } else if (isSent(folder.name, sent)) {
        db_.query(
            withValues(statements_.evolutionSent, values), context_.problems,
            [&](sqlite3_stmt* row) {
              // A Sent mail without hashes is dropped, since it cannot be matched to any thread.
              if (std::optional<Hash> h = threads.add(threadHashes(str(row, 1).value_or("")))) {
                own.emplace_back(*h, sqlite3_column_double(row, 0));
              }
            });
        db_.query(withValues(statements_.evolutionKnown, values), context_.problems,
                  [&](sqlite3_stmt* row) {
                    // Both columns may hold several addresses. Each one found becomes a known
                    // correspondent.
                    for (int column : {0, 1}) {
                      for (std::string& a : aliasAddresses(str(row, column).value_or(""))) {
                        known.insert(std::move(a));
                      }
                    }
                  });
      }
    }
    // Keeps the newest reply per final root: replies at 100 and 300 in one thread give 300.
    for (const auto& [hash, date] : own) {
      double& newest = ownNewest.try_emplace(threads.root(hash), date).first->second;
      newest = std::max(newest, date);
    }
    debts = threadDebts(unread, threads, ownNewest, known, reading.unreadThreads);
    return true;
  }

 private:
  std::vector<Folder> listFolders(bool& newLayout) {
    std::set<std::string> tables;
    db_.query(statements_.evolutionTables, context_.problems,
              [&](sqlite3_stmt* row) { tables.insert(str(row, 0).value_or("")); });
    // Any table named "messages_…" marks the layout where a folder's table is named by its id.
    // Otherwise the table is named by the folder itself.
    newLayout = std::any_of(tables.begin(), tables.end(),
                            [](const std::string& t) { return t.starts_with("messages_"); });
    std::vector<Folder> folders;
    auto keep = [&](std::string name, std::string table) {
      // Folders whose table is absent are dropped rather than queried.
      if (tables.contains(table)) folders.push_back({std::move(name), std::move(table)});
    };
    bool prepared =
        newLayout
            ? db_.query(statements_.evolutionFolderIds, context_.problems,
                        [&](sqlite3_stmt* row) {
                          keep(str(row, 0).value_or(""),
                               "messages_" + std::to_string(sqlite3_column_int64(row, 1)));
                        })
            : db_.query(statements_.evolutionFolders, context_.problems, [&](sqlite3_stmt* row) {
                std::string name = str(row, 0).value_or("");
                keep(name, name);
              });
    // Records the problem and marks the schema as changed when the folder query fails. With no
    // folders as well, `read` then returns false.
    if (!prepared) {
      schemaChanged_ = true;
      context_.problems.emplace_back(texts::kEvolutionSchemaChanged);
    }
    return folders;
  }

  std::vector<Debt> threadDebts(const std::vector<std::pair<const Folder*, Unread>>& unread,
                                Threads& threads, const std::map<Hash, double>& ownNewest,
                                const std::unordered_set<std::string>& known,
                                int64_t& unreadThreads) {
    const AddressBooks& books = addressBooks(context_.home);
    const ContactNames& names = books.names;
    // Address book problems join the context only once, even when several summaries are read.
    for (const std::string& problem : books.problems) {
      if (std::find(context_.problems.begin(), context_.problems.end(), problem) ==
          context_.problems.end()) {
        context_.problems.push_back(problem);
      }
    }
    // Counts every thread with unread mail from someone else, whether it is answered, known or
    // neither.
    std::set<std::string> unreadSeen;
    std::vector<std::string> order;
    // `order` keeps each thread's first appearance, so debts follow the query order of the unread
    // mails.
    std::map<std::string, std::vector<const std::pair<const Folder*, Unread>*>> waiting;
    for (const auto& entry : unread) {
      const Unread& u = entry.second;
      const std::string address = mailboxAddress(u.from);
      if (address.empty() || mine_.contains(address)) continue;
      // A mail without hashes is a thread of its own.
      std::string thread = "u:" + u.uid;
      if (u.hash) {
        Hash root = threads.root(*u.hash);
        thread = std::to_string(root.first) + ":" + std::to_string(root.second);
        // A reply at or after the unread mail's date answers it: unread at 1000 and reply at 1000
        // means answered.
        if (auto answered = ownNewest.find(root);
            answered != ownNewest.end() && answered->second >= u.date) {
          unreadSeen.insert(thread);
          continue;
        }
      }
      unreadSeen.insert(thread);
      // Kept only if the user has written to the sender, or the mail is flagged and not list mail.
      if (!known.contains(address) && !(u.flagged && !u.list)) continue;
      auto [it, added] = waiting.try_emplace(thread);
      if (added) order.push_back(thread);
      it->second.push_back(&entry);
    }
    unreadThreads = static_cast<int64_t>(unreadSeen.size());

    std::vector<Debt> debts;
    // One debt per thread. The first waiting mail gives the sender, text and date, and `unread`
    // counts the waiting mails.
    for (const std::string& thread : order) {
      const auto& mails = waiting[thread];
      const Unread& first = mails.front()->second;
      const std::string address = mailboxAddress(first.from);
      // Senders whose address contains any listed pattern give no debt, even if known or flagged.
      if (std::any_of(kMailSenderPatterns.begin(), kMailSenderPatterns.end(),
                      [&](std::string_view p) { return address.find(p) != std::string::npos; })) {
        continue;
      }
      std::string name = mailboxName(first.from);
      // Falls back to the address book name, then to the bare address.
      if (name.empty()) {
        auto it = names.find(address);
        name = it != names.end() ? it->second : address;
      }
      const std::string summary = summaryOf(first.preview);
      Debt debt;
      debt.channel = kChannelMail;
      debt.who = clean(name);
      debt.text =
          summary.empty() ? first.subject : first.subject + std::string(texts::kDash) + summary;
      debt.asks = asksSomething(first.subject + " " + summary);
      debt.date = first.date;
      debt.unread = static_cast<int64_t>(mails.size());
      debt.handle = address;
      // The link opens the last waiting mail of the thread, in its own folder.
      debt.link = evolutionLink(account_, mails.back()->first->name, mails.back()->second.uid);
      debts.push_back(std::move(debt));
    }
    return debts;
  }

  ScanContext& context_;
  const SourceStatements& statements_;
  const Database& db_;
  std::string account_;
  const EvolutionAccount* registered_;
  const std::unordered_set<std::string>& mine_;
  bool wantLatest_;
  bool schemaChanged_ = false;
};

}  // namespace

std::vector<std::filesystem::path> evolutionMailFolders(const std::filesystem::path& home) {
  // The cache place comes first, so its accounts are listed before those under the data place.
  return {platform::ownPlaces(home).cache.parent_path() / "evolution/mail",
          platform::ownPlaces(home).data.parent_path() / "evolution/mail"};
}

std::vector<std::filesystem::path> evolutionSummaries(const std::filesystem::path& home) {
  std::vector<std::filesystem::path> summaries;
  for (const std::filesystem::path& folder : evolutionMailFolders(home)) {
    std::vector<std::filesystem::path> here = evolutionSummariesIn(folder);
    summaries.insert(summaries.end(), here.begin(), here.end());
  }
  return summaries;
}

// Collects the `folders.db` of each account directory, up to `kMaxAccounts`. An iteration error
// ends the scan but keeps what was found. A failed `exists` counts as absent. Sorting gives a
// stable order across runs.
std::vector<std::filesystem::path> evolutionSummariesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> summaries;
  {
    std::vector<std::filesystem::path> here;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end;
         !ec && it != end && here.size() < kMaxAccounts; it.increment(ec)) {
      // Search folders hold no mail of their own.
      if (it->path().filename() == "vfolder") continue;
      std::filesystem::path summary = it->path() / "folders.db";
      std::error_code exists;
      if (std::filesystem::exists(summary, exists)) here.push_back(summary);
    }
    std::sort(here.begin(), here.end());
    summaries.insert(summaries.end(), here.begin(), here.end());
  }
  return summaries;
}

std::string evolutionLink(std::string_view account, std::string_view folder, std::string_view uid) {
  // Every other byte, including '#', is percent-encoded, so `evolutionSubject` can split on the
  // first '/' and '#'.
  auto keep = [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' ||
           c == '@';
  };
  return "folder://" + percentEncoded(account, keep) + "/" + percentEncoded(folder, keep) + "#" +
         percentEncoded(uid, keep);
}

// Reads space-separated unsigned numbers and stops at the first token that is not one, keeping the
// numbers before it. The first two numbers are the own hash, the third is a count, then pairs
// follow. For example, "5 6 2 7 8 9 10" gives (5,6), (7,8), (9,10). Only complete pairs are taken,
// even when the count is larger.
std::vector<std::pair<uint64_t, uint64_t>> threadHashes(std::string_view part) {
  std::vector<uint64_t> numbers;
  while (!part.empty()) {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    if (part.empty()) break;
    uint64_t n = 0;
    auto [end, err] = std::from_chars(part.data(), part.data() + part.size(), n);
    if (err != std::errc() || (end != part.data() + part.size() && *end != ' ')) break;
    numbers.push_back(n);
    part.remove_prefix(static_cast<size_t>(end - part.data()));
  }
  std::vector<Hash> hashes;
  // An own hash of 0 0, or fewer than two numbers, gives no hashes, so the mail becomes a thread
  // of its own.
  if (numbers.size() < 2 || (numbers[0] == 0 && numbers[1] == 0)) return hashes;
  hashes.emplace_back(numbers[0], numbers[1]);
  const uint64_t count = numbers.size() > 2 ? numbers[2] : 0;
  for (uint64_t i = 0; i < count && 4 + 2 * i < numbers.size(); ++i) {
    hashes.emplace_back(numbers[3 + 2 * i], numbers[4 + 2 * i]);
  }
  return hashes;
}

// Opens each summary in turn and adds its debts. The newest dates are only queried when `readings`
// is given. Accounts give the user's own addresses, whose mails never become debts.
std::vector<Debt> evolutionDebts(ScanContext& context, const SourceStatements& statements,
                                 std::vector<EvolutionReading>* readings) {
  std::vector<Debt> debts;
  const std::vector<std::filesystem::path> summaries = evolutionSummaries(context.home);
  if (summaries.empty()) return debts;
  const std::vector<EvolutionAccount> accounts = evolutionAccounts(context.home);
  std::unordered_set<std::string> mine;
  for (const EvolutionAccount& a : accounts) mine.insert(a.addresses.begin(), a.addresses.end());
  for (const std::filesystem::path& summary : summaries) {
    EvolutionReading reading{.summary = summary};
    const std::string account = summary.parent_path().filename().string();
    const EvolutionAccount* registered = nullptr;
    for (const EvolutionAccount& a : accounts) {
      // Matches an account by its directory name. If several accounts match, the last one wins.
      if (a.uid == account) registered = &a;
    }
    const std::string busy = texts::fill(texts::kEvolutionBusy, {summary.filename().string()});
    std::optional<Database> db = Database::openWaitingOnce(summary, context.problems, busy);
    if (db) {
      reading.opened = true;
      std::vector<Debt> found;
      if (SummaryReader(context, statements, *db, account, registered, mine, readings != nullptr)
              .read(found, reading)) {
        context.read[kChannelMail] += reading.unreadThreads;
        debts.insert(debts.end(), std::make_move_iterator(found.begin()),
                     std::make_move_iterator(found.end()));
      }
    }
    // Readings are kept even for summaries that did not open, so the report lists them as
    // unreadable.
    if (readings) readings->push_back(reading);
  }
  return debts;
}

// Reverses `evolutionLink` and looks up the mail's subject in each mail folder, returning the
// first row found. Problems are collected locally and dropped. A NULL subject gives an empty
// string.
std::optional<std::string> evolutionSubject(const std::filesystem::path& home,
                                            std::string_view link) {
  constexpr std::string_view kScheme = "folder://";
  if (!link.starts_with(kScheme)) return std::nullopt;
  link.remove_prefix(kScheme.size());
  const size_t slash = link.find('/'), hash = link.find('#');
  if (slash == std::string_view::npos || hash == std::string_view::npos || hash < slash) {
    return std::nullopt;
  }
  std::optional<std::string> account = platform::percentDecoded(link.substr(0, slash));
  std::optional<std::string> folder =
      platform::percentDecoded(link.substr(slash + 1, hash - slash - 1));
  std::optional<std::string> uid = platform::percentDecoded(link.substr(hash + 1));
  // The account must name one directory directly under a mail folder: no '/', ".", or "..".
  if (!account || !folder || !uid || account->find('/') != std::string::npos || *account == "." ||
      *account == "..") {
    return std::nullopt;
  }
  std::vector<std::string> problems;
  for (const std::filesystem::path& mail : evolutionMailFolders(home)) {
    std::error_code ec;
    const std::filesystem::path summary = mail / *account / "folders.db";
    if (!std::filesystem::exists(summary, ec)) continue;
    std::optional<Database> db = Database::open(summary, problems);
    if (!db) continue;
    // The folder's table: named by the folder up to 3.56, by its id from 3.58.
    std::string table = *folder;
    Statement id = db->prepare("SELECT folder_id FROM folders WHERE folder_name = ?", problems);
    if (id) {
      sqlite3_bind_text(id.get(), 1, folder->c_str(), -1, SQLITE_TRANSIENT);
      // Without an integer folder_id, the table keeps the folder's own name.
      if (id.step() && sqlite3_column_type(id.get(), 0) == SQLITE_INTEGER) {
        table = "messages_" + std::to_string(sqlite3_column_int64(id.get(), 0));
      }
    }
    Statement stmt =
        db->prepare("SELECT subject FROM " + quotedIdentifier(table) + " WHERE uid = ?", problems);
    // A folder whose table does not exist in this summary is skipped, and the next mail folder is
    // tried.
    if (!stmt) continue;
    sqlite3_bind_text(stmt.get(), 1, uid->c_str(), -1, SQLITE_TRANSIENT);
    if (stmt.step()) return str(stmt.get(), 0).value_or("");
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> evolutionWatched(const std::filesystem::path& mailFolder) {
  std::vector<std::filesystem::path> folders = {mailFolder};
  // The cache's folder under a home at the default places: the local accounts' folder is beside.
  if (mailFolder.filename() == "mail" &&
      mailFolder.parent_path().parent_path().filename() == ".cache") {
    folders.push_back(mailFolder.parent_path().parent_path().parent_path() /
                      ".local/share/evolution/mail");
  }
  std::vector<std::filesystem::path> summaries;
  for (const std::filesystem::path& folder : folders) {
    std::vector<std::filesystem::path> here = evolutionSummariesIn(folder);
    summaries.insert(summaries.end(), here.begin(), here.end());
  }
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::path& summary : summaries) {
    std::filesystem::path journal = summary;
    journal += "-journal";
    files.push_back(summary);
    // The journal is listed even when absent, so it is watched as soon as it appears.
    files.push_back(journal);
  }
  return files;
}

void evolutionFreshness(std::ostream& out, ScanContext& context,
                        const std::optional<std::filesystem::path>& mailFolder) {
  if (!mailFolder) return;
  // A separate context keeps this scan's problems and read counts out of the caller's context.
  ScanContext reading(context.home, context.now);
  std::vector<EvolutionReading> readings;
  evolutionDebts(reading, scanStatements(), &readings);
  for (const EvolutionReading& r : readings) {
    const std::string where = r.summary.string();
    if (!r.opened) {
      printReportLine(out, texts::fill(texts::kSourcesEvolutionUnreadable, {where}));
      continue;
    }
    // One line per summary, with its layout, the age of its newest mail and its count of unread
    // threads.
    printReportLine(
        out,
        texts::fill(texts::kSourcesEvolution,
                    {where, r.newLayout ? texts::kEvolutionNewLayout : texts::kEvolutionOldLayout,
                     sourceAge(r.latest, context.now), std::to_string(r.unreadThreads)}));
  }
}

}  // namespace zirta
