// The iPhone's backup as a message store: its Messages (sms.db), WhatsApp chats and groups
// (ChatStorage.sqlite) and call history (CallHistory.storedata) read by the same readers and
// statements as the Mac's, opened read-only in place as snapshots, with names from the backup's
// address book under the vCards' own. Each feed finds the newest finished backup again; the
// lines about the backup itself are added once per scan. Thread-compatible.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "zirta/core/contacts.h"
#include "zirta/core/debt.h"
#include "zirta/sources/database.h"
#include "zirta/sources/statements.h"
#include "zirta/sources/stores.h"

namespace zirta {

// The names of an iPhone's AddressBook.sqlitedb (given and family name, skipping cards with
// neither; phones by their phone key, e-mail addresses lower-cased), later cards winning.
ContactNames iosAddressBookNames(const Database& db, ScanContext& context,
                                 const SourceStatements& statements = scanStatements());

// The feeds of the newest finished backup. Each adds to the read count of its channel; nothing,
// silently, without a backup. A backup more than two days old, or encrypted, adds its line.
std::vector<Debt> iphoneMessagesDebts(ScanContext& context, const SourceStatements& statements);
std::vector<Debt> iphoneWhatsAppDebts(ScanContext& context, const SourceStatements& statements);
std::vector<Debt> iphoneGroupDebts(ScanContext& context, const SourceStatements& statements);
std::vector<Debt> iphoneCallDebts(ScanContext& context, const SourceStatements& statements);

// The store table's parts: the newest backup's Manifest.db (nothing without a backup; its lines
// are the feeds' to give), the files a new backup rewrites, the report's section and lines.
std::optional<std::filesystem::path> iphoneBackupManifest(ScanContext& context);
std::vector<std::filesystem::path> iphoneBackupWatched(const std::filesystem::path& manifest);
extern const SchemaSection kIPhoneReportSection;
void iphoneFreshness(std::ostream& out, ScanContext& context,
                     const std::optional<std::filesystem::path>& manifest);

}  // namespace zirta
