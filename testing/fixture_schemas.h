// The statements that create the four outside databases as their applications do, carried in
// the program so that fixture homes can be built where the reference fixtures are absent.
// Constants only; thread-safe.
#pragma once

namespace zirta::testing {

// Messages chat.db: tables, indexes and every trigger that needs no function of the Messages
// application.
extern const char* const kMessagesSchema;
// WhatsApp ChatStorage.sqlite: tables and indexes.
extern const char* const kWhatsAppSchema;
// Mail's Envelope Index: tables, indexes and the triggers that keep the mailbox counts.
extern const char* const kMailSchema;
// CallHistory.storedata: tables and indexes.
extern const char* const kCallHistorySchema;

}  // namespace zirta::testing
