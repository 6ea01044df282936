// Fixture Thunderbird profiles: a profile folder under a home, listed in its profiles.ini, with a
// prefs.js naming the user's identity, a global index (global-messages-db.sqlite) made with the
// real schema and the attribute definitions a fresh profile holds, and an address book
// (abook.sqlite). Mails are described compactly and written as Thunderbird's indexer writes them:
// one row per message, its attributes as JSON keyed by attribute id, its text in the full-text
// content table, one identity per address. Shared by the tests, the benchmarks and the demo. Used
// on one thread; building errors print SQLite's message and abort.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zirta::testing {

// One mail of the index. Dates are seconds since 1970.
struct GlodaMail {
  std::string from;  // an address; the user's own address makes a mail of the user's
  std::string fromName;
  std::vector<std::string> to;  // empty: the user
  std::string subject;
  std::string body;
  double date = 0;
  std::string folder = "Inbox";  // "Inbox", "Sent", "Trash", or any other folder name
  bool read = false;
  bool starred = false;
  bool important = false;  // tagged $label1
  bool mailingList = false;
  bool deleted = false;
  std::string messageId;            // empty: made up
  int64_t thread = 0;               // 0 starts a new thread
  std::optional<std::string> json;  // the attributes' text as given, instead of the usual JSON
};

class ThunderbirdProfile {
 public:
  // A profile `name` under home/`root` (the plain place unless the snap or flatpak one is
  // asked for), added to that root's profiles.ini, default when `isDefault`.
  ThunderbirdProfile(const std::filesystem::path& home, std::string name = "orlea.default",
                     std::string root = ".thunderbird", bool isDefault = true);
  ~ThunderbirdProfile();
  ThunderbirdProfile(const ThunderbirdProfile&) = delete;
  ThunderbirdProfile& operator=(const ThunderbirdProfile&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path indexPath() const;
  // The user's address (default "me@example.org"), written to prefs.js.
  const std::string& userAddress() const { return user_; }
  // Replaces prefs.js with these lines.
  void writePrefs(const std::string& text) const;

  // Adds a mail; gives its thread.
  int64_t addMail(const GlodaMail& mail);
  // Adds a read mail from the user to `to` in Sent; gives its thread.
  int64_t addSentMail(const std::vector<std::string>& to, double date,
                      const std::string& subject = "", int64_t thread = 0);
  // Adds a card to abook.sqlite: its vCard text as the _vCard property.
  void addCard(const std::string& vcard);
  // Runs statements on the index, for damage the builder does not offer.
  void exec(const std::string& sql);
  // Wraps the following additions in one transaction until endBulk.
  void beginBulk();
  void endBulk();
  // Closes the databases; later additions reopen them.
  void close();

 private:
  sqlite3* index();
  int64_t identity(const std::string& address, const std::string& name);
  int64_t folderId(const std::string& name);

  std::filesystem::path folder_;
  std::string user_ = "me@example.org";
  sqlite3* index_ = nullptr;
  sqlite3* abook_ = nullptr;
  std::map<std::string, int64_t> identities_, folders_;
  int64_t nextCard_ = 1;
};

// Adds `mails` generated mails dated around `now` to `profile`: threads of one to four mails
// between the user and a few hundred people over `days` days, a tenth of them sent by the user,
// with unread, starred, important, list and deleted mails, answered threads, mails that are
// not JSON, and, among the Sent mails' recipients, some of the senders. The same seed gives
// the same mails.
void addGeneratedThunderbird(ThunderbirdProfile& profile, uint64_t seed, double now, int mails,
                             int days = 60);

}  // namespace zirta::testing
