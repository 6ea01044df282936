// The message stores: every database of another application that the scan reads, one row each,
// with everything the rest of the program needs to know about it: its readers and their
// channels, read counts and switches; where it is looked for and how it is found; the files
// whose changes the background agent watches; its sections of the diagnostic reports; and the
// application that answers its conversations. Every place that walks the sources walks this
// table. To add a store, add its row to kStores in stores.cpp. Constants; thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zirta/core/debt.h"
#include "zirta/core/settings.h"
#include "zirta/sources/database.h"
#include "zirta/sources/statements.h"

namespace zirta {

// One reader of a store: the debts of one kind of conversation.
struct StoreFeed {
  const char* channel;      // Debt::channel of its debts
  const char* readKey;      // its key in Scan::read
  bool Settings::*enabled;  // the setting that switches it
  std::vector<Debt> (*debts)(ScanContext&, const SourceStatements&);
  bool namedInReport = true;              // its read count is named in the text report's line
  bool Settings::*alsoEnabled = nullptr;  // a second switch that must be on too; nullptr: none
};

// A store's section of the schema report: the tables whose columns are listed, then its counts.
struct SchemaSection {
  std::span<const std::string_view> tables;
  void (*counts)(std::ostream& out, const Database& db, ScanContext& context);
};

struct MessageStore {
  const char* id;                    // stable key: the store's name in the answers of the scene
  const char* name;                  // as the user reads it
  std::span<const StoreFeed> feeds;  // in the scan's order
  // Where it is looked for, as the user reads it: the path under "~", or the pattern of paths.
  const char* lookedFor;
  // The database: where it is, or would be, under context.home; nothing when there is no place
  // to look at all. May add the line saying why to `context`.
  std::optional<std::filesystem::path> (*locate)(ScanContext& context);
  // The files whose modification times the source signature holds, given the located database.
  std::vector<std::filesystem::path> (*watched)(const std::filesystem::path& database);
  // Its section of the schema report; nullptr: none.
  const SchemaSection* schema;
  // Its lines of the source report, given what locate() gave.
  void (*freshness)(std::ostream& out, ScanContext& context,
                    const std::optional<std::filesystem::path>& database);
  // A store of the Mac applications: the fixed reports show it, in their fixed places, even
  // when it is absent. Any other store adds its lines after theirs, and only when it exists.
  bool macStore;
  const char* application;  // the application that writes it and answers its conversations
  const char* uriScheme;    // the scheme of the addresses that open its conversations; "" none
  // locate() gives the database itself, which the scan opens once to tell why it cannot be
  // read; false for a store found through another file (a list of profiles), whose readers
  // then tell their own problems.
  bool locatesDatabase = true;
};

// Every store, in the scan's order.
std::span<const MessageStore> messageStores();

// The stores with the ids of `first` first, in that order, then every other one in the table's
// order: for the reports whose fixed order differs from the scan's.
std::vector<const MessageStore*> storesInOrder(std::span<const std::string_view> first);

// The store with `id`, or the one whose feed has `channel`; nullptr when none.
const MessageStore* storeById(std::string_view id);
const MessageStore* storeOfChannel(std::string_view channel);

// Whether the feed's switches are on.
bool feedEnabled(const StoreFeed& feed, const Settings& settings);

// Whether any of the store's feeds is switched on.
bool storeEnabled(const MessageStore& store, const Settings& settings);

// The problem line of a store that gave no place to look and said nothing of why:
// "{name}: nessun file {lookedFor}".
std::string notLocatedProblem(const MessageStore& store);

// A database and its write-ahead log: the watched files of an SQLite store.
std::vector<std::filesystem::path> withWriteAheadLog(const std::filesystem::path& database);

}  // namespace zirta
