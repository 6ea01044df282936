// The Evolution source: one debt for every unread thread of the last 14 days in an account's
// Inbox that a person waits on (the user has written to the sender, or the mail is flagged
// important and no mailing list) and that the user has not answered since; the count of unread
// threads. Evolution keeps one summary database (folders.db) per account, in two layouts: up to
// Evolution Data Server 3.56 one table per folder, named by the folder, from 3.58 one table
// "messages_{id}" per folder. Thread-compatible: each call uses only its own context.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "zirta/core/debt.h"
#include "zirta/sources/statements.h"

namespace zirta {

// The folders that hold one folder per account, each with its folders.db: the cache of remote
// accounts first, then the local ones.
std::vector<std::filesystem::path> evolutionMailFolders(const std::filesystem::path& home);

// The summaries under `home`, in account order (the cache first).
std::vector<std::filesystem::path> evolutionSummaries(const std::filesystem::path& home);

// The summaries in one of those folders, in name order.
std::vector<std::filesystem::path> evolutionSummariesIn(const std::filesystem::path& mailFolder);

// A summary as read: what the diagnostics show of it.
struct EvolutionReading {
  std::filesystem::path summary;
  bool opened = false;
  bool newLayout = false;  // messages_{id} tables (3.58 and later)
  std::optional<double> latest;
  int64_t unreadThreads = 0;
};

// Debts of every summary under context.home. Adds each opened summary's count of unread threads
// to context.read["Email"]; problems go to `context`. `readings`, when given, receives one entry
// per summary.
std::vector<Debt> evolutionDebts(ScanContext& context,
                                 const SourceStatements& statements = scanStatements(),
                                 std::vector<EvolutionReading>* readings = nullptr);

// The address that opens an account's folder in Evolution ("folder://ACCOUNT/FOLDER", the folder
// percent-encoded), with the mail's uid after "#" for the reply to find its subject.
std::string evolutionLink(std::string_view account, std::string_view folder, std::string_view uid);

// The "{hi} {lo}" hashes of a summary's part value: the mail's own Message-ID first (nothing
// when the value holds none), then those of its References.
std::vector<std::pair<uint64_t, uint64_t>> threadHashes(std::string_view part);

// The subject of the mail an Evolution link names (account, folder and uid), looked up in that
// account's summary under `home`; nothing when it is not there.
std::optional<std::string> evolutionSubject(const std::filesystem::path& home,
                                            std::string_view link);

// Every summary, each with its rollback journal: the files whose changes show new mail.
std::vector<std::filesystem::path> evolutionWatched(const std::filesystem::path& mailFolder);

// The source report's lines: one per summary, saying where, its layout, its newest mail and its
// unread threads.
void evolutionFreshness(std::ostream& out, ScanContext& context,
                        const std::optional<std::filesystem::path>& mailFolder);

}  // namespace zirta
