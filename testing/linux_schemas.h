// The statements that create the Linux mail stores as their applications do: Thunderbird's
// global index and address book, Evolution's mail summaries (both layouts) and address book.
// Carried in the program so that fixture profiles can be built where the reference fixtures are
// absent. Constants only; thread-safe.
#pragma once

namespace zirta::testing {

// Thunderbird's global-messages-db.sqlite (user_version 30). Its full-text tables are created
// with SQLite's own "porter" tokenizer; the builder then names Thunderbird's "mozporter" in the
// schema, as a real index does, so that only their plain content tables can be read.
extern const char* const kGlodaSchema;
// Thunderbird's abook.sqlite (user_version 4).
extern const char* const kThunderbirdAddressBookSchema;
// Evolution's folders.db up to Evolution Data Server 3.56, without any folder table; a folder's
// tables come from kEvolutionFolderTable346 with "{folder}" replaced by its quoted name.
extern const char* const kEvolutionFoldersSchema346;
extern const char* const kEvolutionFolderTable346;
// Evolution's folders.db from 3.58, without any messages table; a folder's table comes from
// kEvolutionFolderTable358 with "{id}" replaced by the folder's id.
extern const char* const kEvolutionFoldersSchema358;
extern const char* const kEvolutionFolderTable358;
// Evolution's contacts.db of the system address book.
extern const char* const kEvolutionContactsSchema;

}  // namespace zirta::testing
