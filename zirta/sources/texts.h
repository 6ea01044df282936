// Every text that the source readers and the source reports show the user, in one place, and
// the helpers that fill them in. Each "{name}" in a pattern is a place for one value, filled
// in order. Constants and pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "zirta/core/text_pattern.h"

namespace zirta::source_texts {

// Placeholders for WhatsApp messages without text, by message kind.
inline constexpr std::string_view kWAPhoto = "(foto)";
inline constexpr std::string_view kWAVideo = "(video)";
inline constexpr std::string_view kWAVoice = "(vocale)";
inline constexpr std::string_view kWAContact = "(contatto)";
inline constexpr std::string_view kWALocation = "(posizione)";
inline constexpr std::string_view kWADocument = "(documento)";
inline constexpr std::string_view kWAThumbsUp = "👍";
inline constexpr std::string_view kWAAttachment = "(allegato)";

// Joins the waiting texts of a chat, and a group's name with its sender.
inline constexpr std::string_view kDot = " · ";
// Between a mail's subject and its summary.
inline constexpr std::string_view kDash = " — ";

// Problem lines: after the file name and ": ", why it could not be opened.
inline constexpr std::string_view kNotARegularFile = "non è un file regolare";
inline constexpr std::string_view kNotFoundIn = "non trovato in {folder}";
inline constexpr std::string_view kNoPermission = "non leggibile: permessi";
inline constexpr std::string_view kUnreadable = "non leggibile";
inline constexpr std::string_view kNotADatabase = "non è un database";
inline constexpr std::string_view kDamaged = "danneggiato";
// The rarer errors keep SQLite's own words after this.
inline constexpr std::string_view kSQLiteError = "errore: ";
// A store with no place to look at: its name, then where it is looked for.
inline constexpr std::string_view kNoStoreFile = "{name}: nessun file {path}";
inline constexpr std::string_view kNoMailFolder = "Mail: nessuna cartella ~/Library/Mail/V*";
// Appended to the problem line of a database the system refused to open.
inline constexpr std::string_view kFullDiskAccessHint =
    " → Orlea Zirta non ha il permesso di leggerlo";
inline constexpr std::string_view kUnknownError = "errore sconosciuto";
inline constexpr std::string_view kSQLProblem = "SQL: ";
inline constexpr std::string_view kWhatsAppSchemaChanged =
    "WhatsApp: lo schema del database è cambiato";
inline constexpr std::string_view kMailSchemaChanged = "Mail: lo schema del database è cambiato";
inline constexpr std::string_view kMailStale =
    "Mail non riceve posta da {giorni} giorni: aprila per aggiornare le email";

// Phone stores.
inline constexpr std::string_view kCallDatesNotISO =
    "{file}: {n} chiamate con una data che non è un testo ISO 8601";
inline constexpr std::string_view kChattyFirstUnreadMissing =
    "{file}: la conversazione {name} segna come primo non letto un messaggio che non c'è";
// Thunderbird.
inline constexpr std::string_view kThunderbirdIniUnreadable = "Thunderbird: {path} non leggibile";
inline constexpr std::string_view kThunderbirdTooManyProfiles =
    "Thunderbird: {path} elenca {n} profili, letti solo i primi {max}";
inline constexpr std::string_view kThunderbirdBadProfile =
    "Thunderbird: il profilo {path} non è una cartella di profilo";
inline constexpr std::string_view kThunderbirdNoProfile =
    "Thunderbird: {path} non elenca nessun profilo valido";
inline constexpr std::string_view kThunderbirdSchemaChanged =
    "Thunderbird: lo schema dell'indice è cambiato";
inline constexpr std::string_view kThunderbirdMissingAttribute =
    "Thunderbird: nell'indice manca l'attributo {name}: lo schema è cambiato";
inline constexpr std::string_view kThunderbirdBadAttributes =
    "Thunderbird: {n} email con attributi illeggibili, saltate";
inline constexpr std::string_view kThunderbirdBusy =
    "{file}: occupato da Thunderbird, riprovo al prossimo giro";
inline constexpr std::string_view kThunderbirdStale =
    "Thunderbird non aggiorna il suo indice da {giorni} giorni: aprilo per aggiornare le email";
inline constexpr std::string_view kThunderbirdIndexerOff =
    "Thunderbird ha l'indice globale spento: attivalo (Impostazioni › Generali › Indicizzatore "
    "globale) per vedere qui le sue email";
inline constexpr std::string_view kSourcesThunderbird =
    "Thunderbird ({path}): indice Gloda versione {version}, ultima email {ago}, thread non letti: "
    "{count}{state}";
inline constexpr std::string_view kSourcesThunderbirdUnreadable =
    "Thunderbird ({path}): indice non leggibile";
inline constexpr std::string_view kStateSchemaChanged = ", schema cambiato";
inline constexpr std::string_view kStateIndexerOff = ", indice spento";
// Signal Desktop. Lines about a file keep the form "{file name}: {error}".
inline constexpr std::string_view kSignal = "Signal";
inline constexpr std::string_view kSignalConfigNotJSON = "config.json: non è JSON";
inline constexpr std::string_view kSignalConfigTooLarge = "config.json: troppo grande";
inline constexpr std::string_view kSignalConfigUnreadable = "config.json: non leggibile";
inline constexpr std::string_view kSignalConfigMissing = "config.json: non trovato";
inline constexpr std::string_view kSignalNoKey = "config.json: nessuna chiave di Signal";
inline constexpr std::string_view kSignalBadKey =
    "config.json: chiave di Signal non valida (servono 64 cifre esadecimali)";
inline constexpr std::string_view kSignalBadEncryptedKey =
    "config.json: chiave cifrata di Signal non valida";
inline constexpr std::string_view kSignalUnknownPrefix =
    "config.json: chiave cifrata di Signal in un formato sconosciuto";
inline constexpr std::string_view kSignalV10 =
    "config.json: chiave di Signal cifrata senza portachiavi (v10), non supportata";
inline constexpr std::string_view kSignalUndecryptable =
    "config.json: la chiave cifrata di Signal non si decifra con la password del portachiavi";
inline constexpr std::string_view kSignalUnknownBackend =
    "Signal: archivio delle chiavi non supportato: {backend}";
inline constexpr std::string_view kSignalKeyringLocked =
    "Signal: portachiavi bloccato, sbloccalo per leggere Signal";
inline constexpr std::string_view kSignalKeyringAbsent =
    "Signal: nessuna password di {application} nel portachiavi";
inline constexpr std::string_view kSignalKeyringUnavailable =
    "Signal: portachiavi non raggiungibile";
inline constexpr std::string_view kSignalModuleMissing =
    "Signal: modulo {file} non caricato ({why})";
inline constexpr std::string_view kSignalWrongKey = "chiave di Signal non valida";
inline constexpr std::string_view kSignalNotEncrypted =
    "non è cifrato, non è il database di Signal";
inline constexpr std::string_view kSignalUnknownVersion =
    "versione del database di Signal non riconosciuta: {n}";
inline constexpr std::string_view kSignalNestedJSON =
    "Signal: {n} messaggi saltati, il loro JSON è troppo annidato";
inline constexpr std::string_view kSignalKeyFromConfig = "config.json";
inline constexpr std::string_view kSignalKeyFromKeyring = "portachiavi ({backend})";
inline constexpr std::string_view kCardsTooLarge =
    "{application}: {n} schede della rubrica più grandi di 1 MB lasciate fuori ({path})";

// Evolution.
inline constexpr std::string_view kEvolutionSchemaChanged =
    "Evolution: lo schema del database è cambiato";
inline constexpr std::string_view kEvolutionBusy =
    "{file}: occupato da Evolution, riprovo al prossimo giro";
inline constexpr std::string_view kSourcesEvolution =
    "Evolution ({path}): {layout}, ultima email {ago}, thread non letti: {count}";
inline constexpr std::string_view kSourcesEvolutionUnreadable =
    "Evolution ({path}): database non leggibile";
inline constexpr std::string_view kEvolutionOldLayout = "una tabella per cartella (fino a 3.56)";
inline constexpr std::string_view kEvolutionNewLayout = "tabelle messages_N (da 3.58)";

// The iPhone's backup.
inline constexpr std::string_view kBackupListMissing =
    "{file} del backup dell'iPhone in {folder}: non trovato";
inline constexpr std::string_view kBackupListUnreadable =
    "{file} del backup dell'iPhone in {folder}: non è un elenco di proprietà leggibile entro i "
    "nostri limiti";
inline constexpr std::string_view kBackupInProgress =
    "Il backup dell'iPhone in {folder} è ancora in corso: lo salto";
inline constexpr std::string_view kBackupEncrypted =
    "Il backup dell'iPhone in {folder} è cifrato: serve la sua password";
inline constexpr std::string_view kBackupOld =
    "Il backup dell'iPhone ha {days} giorni: collega il telefono e rifallo (idevicebackup2 "
    "backup {folder})";
inline constexpr std::string_view kBackupWrongPassword =
    "Backup dell'iPhone in {folder}: password del backup errata";
inline constexpr std::string_view kBackupKeybagTooMuchWork =
    "Backup dell'iPhone in {folder}: le sue chiavi chiedono più calcoli di quanti ne chieda iOS: "
    "rifiutato";
inline constexpr std::string_view kBackupKeybagMalformed =
    "Backup dell'iPhone in {folder}: le sue chiavi (BackupKeyBag) non sono leggibili";
inline constexpr std::string_view kBackupManifestUndecrypted =
    "Backup dell'iPhone in {folder}: Manifest.db non si decifra";
inline constexpr std::string_view kBackupFileUndecrypted = "non si decifra";
inline constexpr std::string_view kBackupFileProblem = "{file} (backup dell'iPhone): {error}";
inline constexpr std::string_view kBackupFileNotListed = "non è nel backup";
inline constexpr std::string_view kBackupFileIDInvalid =
    "il suo nome nel backup non è di 40 cifre esadecimali: rifiutato";
inline constexpr std::string_view kBackupFileMissing = "elencato nel backup ma assente";
inline constexpr std::string_view kBackupFileLinked =
    "è un collegamento che può portare fuori dal backup: rifiutato";
inline constexpr std::string_view kBackupMissingColumns = "mancano le colonne {columns}";
// After each line of the source report about the backup's stores.
inline constexpr std::string_view kBackupAge = " (backup dell'iPhone di {when})";
inline constexpr std::string_view kSourcesIPhoneMessages =
    "Messaggi dell'iPhone: ultimo messaggio {ago}, non letti in totale: {count}";
inline constexpr std::string_view kSourcesIPhoneWhatsApp =
    "WhatsApp dell'iPhone: ultimo messaggio {ago}, ricevuti nelle ultime 24 h: {count}";
inline constexpr std::string_view kSourcesIPhoneCalls =
    "Chiamate dell'iPhone: ultima {ago}, in archivio {count}";
inline constexpr std::string_view kSourcesIPhoneContacts = "Rubrica dell'iPhone: {count} contatti";
inline constexpr std::string_view kSourcesIPhoneEncrypted =
    "Backup dell'iPhone in {folder}: cifrato";

// Missed calls.
inline constexpr std::string_view kCalledOnce = "Ti ha chiamato alle {time}";
inline constexpr std::string_view kCalledMany = "Ti ha chiamato {n} volte, l'ultima alle {time}";

// The schema report.
inline constexpr std::string_view kSchemaHeader = "== {path}";
inline constexpr std::string_view kSchemaTable = "{table}: {columns}";
inline constexpr std::string_view kSchemaUnread =
    "non letti: tipo {type} → {count} chat, {sum} messaggi";
inline constexpr std::string_view kSchemaSpecialChat = "  tipo {type}: {name} [{domain}] {unread}";
inline constexpr std::string_view kSchemaArchived = "non letti in archivio: {count} chat";
inline constexpr std::string_view kSchemaCalls =
    "chiamate {count}, perse {missed}, ultima {latest}";
inline constexpr std::string_view kSchemaMessageId = "esempio message-id: {id}…";
inline constexpr std::string_view kSchemaTables = "tabelle: {names}";
inline constexpr std::string_view kSchemaMailDates =
    "ultima ricezione {received}, ultimo invio {sent}, messaggi {count}, ora {now}";
inline constexpr std::string_view kSchemaSentRecently = "inviate negli ultimi 30 giorni: {count}";
inline constexpr std::string_view kSchemaKnownSenders =
    "email da persone note: totale {all}, ultimi 30 giorni {recent}, non lette {unread}";
inline constexpr std::string_view kSchemaLabels = "labels: {columns}";
inline constexpr std::string_view kSchemaMailbox = "{url} {count}";
inline constexpr std::string_view kSchemaProblem = "! {problem}";

// The source report.
inline constexpr std::string_view kSourcesWhatsApp =
    "WhatsApp: ultimo messaggio {ago}, ricevuti nelle ultime 24 h: {count}";
inline constexpr std::string_view kSourcesWhatsAppChats =
    "   chat con non letti, tipo {type} (0 chat, 1 gruppo, 3+ stati/canali): {count} chat, {sum} "
    "messaggi";
inline constexpr std::string_view kSourcesWhatsAppUnreadable = "WhatsApp: database non leggibile";
inline constexpr std::string_view kSourcesMessages =
    "Messaggi: ultimo messaggio {ago}, non letti in totale: {count}";
inline constexpr std::string_view kSourcesMessagesUnreadable = "Messaggi: database non leggibile";
inline constexpr std::string_view kSourcesMail =
    "Mail (anche Gmail): ultima email ricevuta {ago}, non lette arrivate nelle ultime 24 h: "
    "{count}";
inline constexpr std::string_view kSourcesMailbox = "   casella: {url}";
inline constexpr std::string_view kSourcesMailUnreadable = "Mail: indice non leggibile";
inline constexpr std::string_view kSourcesCalls = "Chiamate: ultima {ago}, in archivio {count}";
inline constexpr std::string_view kSourcesMailOpen =
    "Mail è aperta: {answer} (se è chiusa, Gmail non arriva finché Orlea non la apre prima della "
    "orlea)";
// The source report's lines of the phone stores, after the ones above.
inline constexpr std::string_view kSourcesGnomeCalls =
    "Chiamate di GNOME: ultima {ago}, in archivio {count}";
inline constexpr std::string_view kSourcesChatty =
    "Chatty (SMS): ultimo messaggio {ago}, conversazioni con non letti: {count}";
inline constexpr std::string_view kSourcesSignal =
    "Signal: ultimo messaggio {ago}, chat con non letti: {chats}, gruppi con non letti: {groups}";
inline constexpr std::string_view kSourcesSignalFound =
    "   database: {path}, versione {version}, chiave da {source}, {cipher}";
inline constexpr std::string_view kSourcesSignalUnreadable = "Signal: database non leggibile";
inline constexpr std::string_view kYes = "sì";
inline constexpr std::string_view kNo = "no";

// Age of the newest item in the source report.
inline constexpr std::string_view kAgeMinutes = "{m} min fa";
inline constexpr std::string_view kAgeHours = "{h} h fa";
inline constexpr std::string_view kAgeDays = "{d} giorni fa";
// In place of the age when a source holds nothing to date.
inline constexpr std::string_view kAgeNever = "mai";

using zirta::fill;

}  // namespace zirta::source_texts
