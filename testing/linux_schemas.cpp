#include "testing/linux_schemas.h"

namespace zirta::testing {

// The two fts3 tables are virtual, so SQLite keeps their text in shadow tables it creates
// alongside, such as conversationsText_content and messagesText_content. The other tables are tied
// only by plain integer columns (messages.folderID, messages.conversationID,
// messageAttributes.attributeID, identities.contactID), with no REFERENCES clauses. Index names
// such as "date" or "subject" match column names, which SQLite allows because index names and
// column names do not clash. The identities.description column has no declared type, so SQLite
// gives it no affinity and stores each value as it is inserted.
const char* const kGlodaSchema = R"sql(CREATE TABLE folderLocations (id INTEGER PRIMARY KEY, folderURI TEXT NOT NULL, dirtyStatus INTEGER NOT NULL, name TEXT NOT NULL, indexingPriority INTEGER NOT NULL);
CREATE TABLE conversations (id INTEGER PRIMARY KEY, subject TEXT NOT NULL, oldestMessageDate INTEGER, newestMessageDate INTEGER);
CREATE VIRTUAL TABLE conversationsText USING fts3(tokenize porter, subject TEXT);
CREATE INDEX subject ON conversations(subject);
CREATE INDEX oldestMessageDate ON conversations(oldestMessageDate);
CREATE INDEX newestMessageDate ON conversations(newestMessageDate);
CREATE TABLE messages (id INTEGER PRIMARY KEY, folderID INTEGER, messageKey INTEGER, conversationID INTEGER NOT NULL, date INTEGER, headerMessageID TEXT, deleted INTEGER NOT NULL default 0, jsonAttributes TEXT, notability INTEGER NOT NULL default 0);
CREATE VIRTUAL TABLE messagesText USING fts3(tokenize porter, body TEXT, subject TEXT, attachmentNames TEXT, author TEXT, recipients TEXT);
CREATE INDEX messageLocation ON messages(folderID, messageKey);
CREATE INDEX headerMessageID ON messages(headerMessageID);
CREATE INDEX conversationID ON messages(conversationID);
CREATE INDEX date ON messages(date);
CREATE INDEX deleted ON messages(deleted);
CREATE TABLE attributeDefinitions (id INTEGER PRIMARY KEY, attributeType INTEGER NOT NULL, extensionName TEXT NOT NULL, name TEXT NOT NULL, parameter BLOB);
CREATE TABLE messageAttributes (conversationID INTEGER NOT NULL, messageID INTEGER NOT NULL, attributeID INTEGER NOT NULL, value NUMERIC);
CREATE INDEX attribQuery ON messageAttributes(attributeID, value, conversationID, messageID);
CREATE INDEX messageAttribFastDeletion ON messageAttributes(messageID);
CREATE TABLE contacts (id INTEGER PRIMARY KEY, directoryUUID TEXT, contactUUID TEXT, popularity INTEGER, frecency INTEGER, name TEXT, jsonAttributes TEXT);
CREATE INDEX popularity ON contacts(popularity);
CREATE INDEX frecency ON contacts(frecency);
CREATE TABLE contactAttributes (contactID INTEGER NOT NULL, attributeID INTEGER NOT NULL, value NUMERIC);
CREATE INDEX contactAttribQuery ON contactAttributes(attributeID, value, contactID);
CREATE TABLE identities (id INTEGER PRIMARY KEY, contactID INTEGER NOT NULL, kind TEXT NOT NULL, value TEXT NOT NULL, description NOT NULL, relay INTEGER NOT NULL);
CREATE INDEX contactQuery ON identities(contactID);
CREATE INDEX valueQuery ON identities(kind, value);
PRAGMA user_version = 30;)sql";

// A card has no table of its own: its fields are the properties rows sharing its card text, one
// row per name, with both columns indexed for lookups either way. The composite primary key on
// list_cards lets a card appear only once in a given list.
const char* const kThunderbirdAddressBookSchema = R"sql(CREATE TABLE properties (card TEXT, name TEXT, value TEXT);
CREATE TABLE lists (uid TEXT PRIMARY KEY, name TEXT, nickName TEXT, description TEXT);
CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card));
CREATE INDEX properties_card ON properties(card);
CREATE INDEX properties_name ON properties(name);
PRAGMA user_version = 4;)sql";

// Holds one row per folder, keyed by folder_name. In this layout version is REAL; the 3.58 layout
// below declares it INTEGER and adds folder_id.
const char* const kEvolutionFoldersSchema346 = R"sql(CREATE TABLE folders ( folder_name TEXT PRIMARY KEY, version REAL, flags INTEGER, nextuid INTEGER, time NUMERIC, saved_count INTEGER, unread_count INTEGER, deleted_count INTEGER, junk_count INTEGER, visible_count INTEGER, jnd_count INTEGER, bdata TEXT );)sql";

// {folder}, {folder_version} and the {index_*} places take quoted names, as Evolution writes
// them: 'INBOX', 'INBOX_version', 'DELINDEX-INBOX', 'JUNKINDEX-INBOX', 'READINDEX-INBOX'.
const char* const kEvolutionFolderTable346 = R"sql(CREATE TABLE {folder} ( uid TEXT PRIMARY KEY , flags INTEGER , msg_type INTEGER , read INTEGER , deleted INTEGER , replied INTEGER , important INTEGER , junk INTEGER , attachment INTEGER , dirty INTEGER , size INTEGER , dsent NUMERIC , dreceived NUMERIC , subject TEXT , mail_from TEXT , mail_to TEXT , mail_cc TEXT , mlist TEXT , followup_flag TEXT , followup_completed_on TEXT , followup_due_by TEXT , part TEXT , labels TEXT , usertags TEXT , cinfo TEXT , bdata TEXT, userheaders TEXT, preview TEXT, created TEXT, modified TEXT);
CREATE INDEX {index_del} ON {folder} (deleted);
CREATE INDEX {index_junk} ON {folder} (junk);
CREATE INDEX {index_read} ON {folder} (read);
CREATE TABLE {folder_version} ( version TEXT );)sql";

// The folders table's folder_id is the number that names a folder's messages_{id} table; the keys
// table is a plain text key-value store.
const char* const kEvolutionFoldersSchema358 = R"sql(CREATE TABLE folders ( folder_name TEXT PRIMARY KEY, version INTEGER, flags INTEGER, nextuid INTEGER, time NUMERIC, saved_count INTEGER, unread_count INTEGER, deleted_count INTEGER, junk_count INTEGER, visible_count INTEGER, jnd_count INTEGER, bdata TEXT, folder_id INTEGER );
CREATE TABLE keys (key TEXT PRIMARY KEY, value TEXT);)sql";

const char* const kEvolutionFolderTable358 = R"sql(CREATE TABLE messages_{id} ( uid TEXT, flags INTEGER, msg_type INTEGER, dirty INTEGER, size INTEGER, dsent NUMERIC, dreceived NUMERIC, subject TEXT, mail_from TEXT, mail_to TEXT, mail_cc TEXT, mlist TEXT, part TEXT, labels TEXT, usertags TEXT, cinfo TEXT, bdata TEXT, userheaders TEXT, preview TEXT, PRIMARY KEY (uid));
CREATE INDEX messages_{id}_uid_flags ON messages_{id} (uid, flags);)sql";

// Here the single-quoted 'folder_id' is itself the table name, and SQLite accepts it as an
// identifier in these statements. The email and phone tables hold one row per value and point back
// to a contact through uid, so a contact can have several of each. The email table indexes both
// uid and value, while the phone table indexes only uid. Indexes named SINDEX cover the localized
// copies of the name columns.
const char* const kEvolutionContactsSchema = R"sql(CREATE TABLE folders (folder_id TEXT PRIMARY KEY, version INTEGER, multivalues TEXT, lc_collate TEXT, countrycode VARCHAR(2));
CREATE TABLE keys ( key TEXT PRIMARY KEY, value TEXT, folder_id TEXT REFERENCES folders);
CREATE INDEX keysindex ON keys (folder_id);
CREATE TABLE IF NOT EXISTS 'folder_id' (uid TEXT PRIMARY KEY, Rev TEXT, file_as TEXT, file_as_localized TEXT, nickname TEXT, full_name TEXT, given_name TEXT, given_name_localized TEXT, family_name TEXT, family_name_localized TEXT, is_list INTEGER, list_show_addresses INTEGER, wants_html INTEGER, x509Cert INTEGER, pgpCert INTEGER, vcard TEXT, bdata TEXT);
CREATE INDEX 'INDEX_file_as_folder_id' ON 'folder_id' (file_as);
CREATE INDEX 'SINDEX_file_as_folder_id' ON 'folder_id' (file_as_localized);
CREATE INDEX 'INDEX_nickname_folder_id' ON 'folder_id' (nickname);
CREATE INDEX 'INDEX_full_name_folder_id' ON 'folder_id' (full_name);
CREATE INDEX 'INDEX_given_name_folder_id' ON 'folder_id' (given_name);
CREATE INDEX 'SINDEX_given_name_folder_id' ON 'folder_id' (given_name_localized);
CREATE INDEX 'INDEX_family_name_folder_id' ON 'folder_id' (family_name);
CREATE INDEX 'SINDEX_family_name_folder_id' ON 'folder_id' (family_name_localized);
CREATE TABLE IF NOT EXISTS 'folder_id_email_list' (uid TEXT NOT NULL REFERENCES 'folder_id' (uid), value TEXT);
CREATE INDEX 'UID_INDEX_email_folder_id' ON 'folder_id_email_list' (uid);
CREATE INDEX 'INDEX_email_folder_id' ON 'folder_id_email_list' (value);
CREATE TABLE IF NOT EXISTS 'folder_id_phone_list' (uid TEXT NOT NULL REFERENCES 'folder_id' (uid), value TEXT);
CREATE INDEX 'UID_INDEX_phone_folder_id' ON 'folder_id_phone_list' (uid);)sql";

}  // namespace zirta::testing
