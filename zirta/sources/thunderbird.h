// The Thunderbird source: one debt for every unread thread of the last 14 days in an Inbox of a
// profile's global index ("Gloda") that a person waits on (the user has written to the sender,
// or the mail is starred or tagged important and no mailing list) and that the user has not
// answered since; the count of unread threads; and a warning when the index lags behind the
// mail or is switched off. Thread-compatible: each call uses only its own context.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "zirta/core/debt.h"
#include "zirta/sources/statements.h"
#include "zirta/sources/thunderbird_profiles.h"

namespace zirta {

// The global index of a profile.
std::filesystem::path glodaPath(const std::filesystem::path& profile);

// A profile's index as read: what the diagnostics show of it.
struct ThunderbirdReading {
  std::filesystem::path index;
  int64_t version = 0;           // the index's user_version
  std::optional<double> latest;  // the newest live mail, seconds since 1970
  int64_t unreadThreads = 0;
  bool opened = false;
};

// Debts of the index of every profile in root/profiles.ini (a root of thunderbirdRoots), the
// default profile first. Adds each opened index's count of unread threads to
// context.read["Email"]; problems and the lag and switched-off lines go to `context`.
// `readings`, when given, receives one entry per index.
std::vector<Debt> thunderbirdDebts(ScanContext& context, const std::filesystem::path& root,
                                   const SourceStatements& statements = scanStatements(),
                                   std::vector<ThunderbirdReading>* readings = nullptr);

// The files a change of the profiles in root/profiles.ini shows in: profiles.ini itself and each
// profile's index with its rollback journal. Reads profiles.ini only.
std::vector<std::filesystem::path> thunderbirdWatched(const std::filesystem::path& profilesIni);

// The address that opens one mail in Thunderbird: "mid:" and the Message-ID without angle
// brackets.
std::string thunderbirdLink(std::string_view messageId);

// The subject of the mail with `messageId` (as in a Thunderbird link, without angle brackets) in
// any profile's index under `home`; nothing when no index holds it.
std::optional<std::string> thunderbirdSubject(const std::filesystem::path& home,
                                              std::string_view messageId);

// The source report's lines of the profiles in root/profiles.ini (`profilesIni`): one per
// profile with an index, saying where, the index's version, its newest mail, its unread threads
// and what is wrong with it.
void thunderbirdFreshness(std::ostream& out, ScanContext& context,
                          const std::optional<std::filesystem::path>& profilesIni);

}  // namespace zirta
