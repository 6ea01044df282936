#include "zirta/sources/signal.h"

#include <algorithm>
#include <cstring>

#include "zirta/core/text_rules.h"
#include "zirta/platform/files.h"
#include "zirta/platform/json_limits.h"
#include "zirta/sources/database.h"
#include "zirta/sources/texts.h"

namespace zirta {

namespace texts = source_texts;
using platform::CipherRow;
using platform::CipherValue;

namespace {

constexpr double kLookBack = 1209600;  // 14 days
constexpr int64_t kMaxMessages = 20;
constexpr int64_t kMaxGroupWindow = 50;
constexpr size_t kShownTexts = 5;
// How far past the newest version known a database may be and still be read: Signal Desktop
// numbers its migrations in steps of ten and only adds columns.
constexpr int64_t kNewestKnown = 1490;
constexpr int64_t kNewerAccepted = 500;
constexpr int kNotADatabase = 26;  // SQLITE_NOTADB

// A message's JSON that SQLite cannot read must not stop the whole statement.
constexpr const char* kDateFromJSON =
    "COALESCE(CASE WHEN json_valid(json) THEN json_extract(json, '$.received_at_ms') END, "
    "sent_at)";

constexpr SignalSchema kSchemas[] = {
    {56, "sourceUuid", "uuid", kDateFromJSON, "0"},
    {83, "sourceUuid", "uuid", kDateFromJSON, "mentionsMe"},
    {88, "sourceServiceId", "serviceId", kDateFromJSON, "mentionsMe"},
    {1270, "sourceServiceId", "serviceId", "COALESCE(received_at_ms, sent_at)", "mentionsMe"},
};

std::optional<int64_t> integer(const CipherValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return *i;
  if (const auto* d = std::get_if<double>(&value)) return static_cast<int64_t>(*d);
  return std::nullopt;
}

std::optional<std::string> text(const CipherValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  return std::nullopt;
}

}  // namespace

const char* const kSignalUnreadConversations =
    "SELECT c.id, c.json, c.profileFullName, c.e164, c.name, COUNT(*) FROM messages m "
    "JOIN conversations c ON c.id = m.conversationId "
    "WHERE m.readStatus = 1 AND m.type = 'incoming' AND m.storyId IS NULL AND c.type = ?1 "
    "GROUP BY m.conversationId ORDER BY MAX(m.received_at) DESC";

std::string signalMessagesSQL(const SignalSchema& schema) {
  return std::string("SELECT type, body, CASE WHEN body IS NULL OR body = '' THEN json END, ") +
         schema.date + ", readStatus, " + schema.mentions + ", " + schema.sender +
         ", COALESCE(expireTimer > 0 AND expirationStartTimestamp + expireTimer * 1000 <= ?2, 0) "
         "FROM messages WHERE conversationId = ?1 AND type IN ('incoming', 'outgoing') AND "
         "storyId IS NULL ORDER BY received_at DESC LIMIT ?3";
}

namespace {

struct Conversation {
  std::string id;
  std::string json;
  std::optional<std::string> profileFullName;
  std::optional<std::string> e164;
  std::optional<std::string> name;
  int64_t unread = 0;
};

struct Message {
  bool fromMe = false;
  bool unread = false;
  bool mentionsMe = false;
  std::string text;
  double date = 0;
  std::string sender;
};

std::vector<Conversation> unreadConversations(const SignalDatabase& db, const char* type,
                                              ScanContext& context) {
  std::vector<Conversation> found;
  db.query(kSignalUnreadConversations, {std::string(type)}, context, [&](const CipherRow& row) {
    found.push_back({text(row[0]).value_or(""), text(row[1]).value_or("{}"), text(row[2]),
                     text(row[3]), text(row[4]), integer(row[5]).value_or(0)});
    return true;
  });
  return found;
}

// The placeholder of a message without text, from its attachments' content types.
std::optional<std::string> placeholder(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  if (auto it = json.find("attachments"); it != json.end() && it->is_array() && !it->empty()) {
    const nlohmann::json& first = it->front();
    std::string type;
    if (first.is_object()) {
      if (auto t = first.find("contentType"); t != first.end() && t->is_string()) {
        type = t->get<std::string>();
      }
    }
    if (type.starts_with("image/")) return std::string(texts::kWAPhoto);
    if (type.starts_with("video/")) return std::string(texts::kWAVideo);
    if (type.starts_with("audio/")) return std::string(texts::kWAVoice);
    return std::string(texts::kWAAttachment);
  }
  if (json.contains("contact")) return std::string(texts::kWAContact);
  if (json.contains("sticker")) return std::string(texts::kWAAttachment);
  return std::nullopt;
}

// The last `limit` messages of `conversation`, oldest first; expired ones and messages with
// neither text nor attachment left out. A message whose JSON nests too deep is counted in
// `skipped` and left out.
std::vector<Message> lastMessages(const SignalDatabase& db, const std::string& conversation,
                                  int64_t limit, ScanContext& context, int64_t& skipped) {
  const std::string sql = signalMessagesSQL(db.schema());
  const auto nowMs = static_cast<int64_t>(context.now * 1000);
  std::vector<Message> messages;
  db.query(sql, {conversation, nowMs, limit}, context, [&](const CipherRow& row) {
    if (integer(row[7]).value_or(0) != 0) return true;
    Message m;
    m.fromMe = text(row[0]) == "outgoing";
    m.text = text(row[1]).value_or("");
    if (m.text.empty()) {
      std::string json = text(row[2]).value_or("{}");
      std::optional<nlohmann::json> parsed = platform::parseBoundedJSON(json);
      if (!parsed) {
        ++skipped;
        return true;
      }
      std::optional<std::string> shown = placeholder(*parsed);
      if (!shown) return true;
      m.text = std::move(*shown);
    }
    const double date = static_cast<double>(integer(row[3]).value_or(0)) / 1000.0;
    if (!representableMoment(date)) return true;
    m.date = date;
    m.unread = integer(row[4]) == 1;
    m.mentionsMe = integer(row[5]).value_or(0) != 0;
    m.sender = text(row[6]).value_or("");
    messages.push_back(std::move(m));
    return true;
  });
  std::reverse(messages.begin(), messages.end());
  return messages;
}

void reportSkipped(int64_t skipped, ScanContext& context) {
  if (skipped > 0) {
    context.problems.push_back(texts::fill(texts::kSignalNestedJSON, {std::to_string(skipped)}));
  }
}

std::string joinedLast(const std::vector<const Message*>& messages) {
  std::string joined;
  size_t first = messages.size() > kShownTexts ? messages.size() - kShownTexts : 0;
  for (size_t i = first; i < messages.size(); ++i) {
    if (i > first) joined += texts::kDot;
    joined += messages[i]->text;
  }
  return joined;
}

// The JSON text's string member `name`, empty when absent.
std::string member(const nlohmann::json& json, const char* name) {
  if (!json.is_object()) return "";
  auto it = json.find(name);
  return it != json.end() && it->is_string() ? clean(it->get<std::string>()) : "";
}

// Whether the file begins with SQLite's plain header (an encrypted file begins with its salt).
bool plainSQLite(const std::filesystem::path& path) {
  static constexpr char kHeader[] = "SQLite format 3";
  platform::RegularFile file(path);
  char head[sizeof kHeader] = {};
  return file.isOpen() && file.read(head, sizeof head) == static_cast<ssize_t>(sizeof head) &&
         std::memcmp(head, kHeader, sizeof kHeader) == 0;
}

// The chats and the groups each open the store: a line about it is said once per scan.
void problem(ScanContext& context, std::string line) {
  if (std::find(context.problems.begin(), context.problems.end(), line) == context.problems.end()) {
    context.problems.push_back(std::move(line));
  }
}

}  // namespace

const SignalSchema* signalSchema(int64_t version) {
  if (version < kSchemas[0].since || version > kNewestKnown + kNewerAccepted) return nullptr;
  const SignalSchema* found = &kSchemas[0];
  for (const SignalSchema& schema : kSchemas) {
    if (version >= schema.since) found = &schema;
  }
  return found;
}

SignalDatabase::SignalDatabase(SignalDatabase&& other) noexcept
    : module_(other.module_),
      handle_(std::exchange(other.handle_, nullptr)),
      install_(std::move(other.install_)),
      schema_(other.schema_),
      version_(other.version_),
      keySource_(std::move(other.keySource_)) {}

SignalDatabase::~SignalDatabase() {
  if (handle_ != nullptr) module_->close(handle_);
}

std::optional<SignalDatabase> SignalDatabase::open(ScanContext& context) {
  std::optional<SignalInstall> install = findSignal(context.home);
  if (!install) return std::nullopt;
  const std::filesystem::path path = install->database();
  // As for the other stores: SQLite's blocking open() must never meet a FIFO or a device.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::path file = path;
    file += suffix;
    if (platform::regularFileStatus(file) == platform::FileStatus::kFailed) {
      problem(context, databaseProblem(file, std::string(texts::kNotARegularFile)));
      return std::nullopt;
    }
  }
  // A plain SQLite file in its place is not Signal's: its header is readable text.
  if (plainSQLite(path)) {
    problem(context, databaseProblem(path, std::string(texts::kSignalNotEncrypted)));
    return std::nullopt;
  }

  SignalKey key = signalKey(*install);
  if (!key.key) {
    problem(context, key.problem);
    return std::nullopt;
  }
  std::string why;
  const platform::SignalTable* module = platform::signalModule(&why);
  if (module == nullptr) {
    problem(context, texts::fill(texts::kSignalModuleMissing, {platform::kSignalModuleFile, why}));
    return std::nullopt;
  }
  platform::CipherStatus status;
  // Opened read-only, SQLite would create the write-ahead files of a database whose application
  // is closed: without them the whole database is in its file, which is then read as immutable.
  std::string uri = readOnlyURI(path);
  std::filesystem::path wal = path;
  wal += "-wal";
  if (platform::regularFileStatus(wal) == platform::FileStatus::kNotFound) uri += "&immutable=1";
  platform::CipherHandle* handle = module->open(uri, *key.key, &status);
  key.key.reset();
  if (handle == nullptr) {
    problem(context,
            databaseProblem(path, status.code == kNotADatabase ? std::string(texts::kSignalWrongKey)
                                                               : status.message));
    return std::nullopt;
  }
  SignalDatabase db(module, handle, std::move(*install));
  db.keySource_ = std::move(key.source);
  if (!db.query("PRAGMA user_version", {}, context, [&](const CipherRow& row) {
        db.version_ = integer(row[0]).value_or(0);
        return false;
      })) {
    return std::nullopt;
  }
  db.schema_ = signalSchema(db.version_);
  if (db.schema_ == nullptr) {
    problem(context, databaseProblem(path, texts::fill(texts::kSignalUnknownVersion,
                                                       {std::to_string(db.version_)})));
    return std::nullopt;
  }
  return db;
}

bool SignalDatabase::query(const std::string& sql, const std::vector<CipherValue>& parameters,
                           ScanContext& context, const platform::CipherRowFunction& row) const {
  platform::CipherStatus status = module_->query(handle_, sql, parameters, row);
  if (status.ok()) return true;
  context.problems.push_back(std::string(texts::kSQLProblem) + status.message);
  return false;
}

std::string signalName(const std::string& json, const std::optional<std::string>& profileFullName,
                       const std::optional<std::string>& e164, const ContactNames& names) {
  if (e164 && !e164->empty()) {
    if (auto it = names.find(phoneKey(*e164)); it != names.end()) return it->second;
  }
  nlohmann::json parsed = platform::parseBoundedJSON(json).value_or(nlohmann::json::object());
  std::string name = member(parsed, "name");
  if (name.empty()) {
    std::string given = member(parsed, "systemGivenName");
    std::string family = member(parsed, "systemFamilyName");
    name = given.empty() || family.empty() ? given + family : given + " " + family;
  }
  if (name.empty()) name = member(parsed, "nicknameGivenName");
  if (name.empty() && profileFullName) name = clean(*profileFullName);
  if (name.empty() && e164) name = *e164;
  return name;
}

std::vector<Debt> signalDebts(ScanContext& context, const SourceStatements&) {
  std::optional<SignalDatabase> db = SignalDatabase::open(context);
  if (!db) return {};
  std::vector<Conversation> chats = unreadConversations(*db, "private", context);
  context.read[kChannelSignal] = static_cast<int64_t>(chats.size());

  const ContactNames& names = contactNames(context.home);
  int64_t skipped = 0;
  std::vector<Debt> debts;
  for (const Conversation& chat : chats) {
    std::vector<Message> messages = lastMessages(*db, chat.id, kMaxMessages, context, skipped);
    // The unread incoming messages after the user's own last one.
    std::vector<const Message*> waiting;
    for (auto it = messages.rbegin(); it != messages.rend() && !it->fromMe; ++it) {
      if (it->unread) waiting.insert(waiting.begin(), &*it);
    }
    if (waiting.empty()) continue;
    if (context.now - waiting.front()->date > kLookBack) continue;

    Debt debt;
    debt.channel = kChannelSignal;
    debt.who = clean(signalName(chat.json, chat.profileFullName, chat.e164, names));
    debt.text = joinedLast(waiting);
    debt.date = waiting.front()->date;
    debt.asks = std::any_of(waiting.begin(), waiting.end(),
                            [](const Message* m) { return asksSomething(m->text); });
    debt.unread = static_cast<int64_t>(waiting.size());
    debt.handle = chat.e164.value_or("");
    debts.push_back(std::move(debt));
  }
  reportSkipped(skipped, context);
  return debts;
}

std::vector<Debt> signalGroupDebts(ScanContext& context, const SourceStatements&) {
  std::optional<SignalDatabase> db = SignalDatabase::open(context);
  if (!db) return {};
  std::vector<Conversation> groups = unreadConversations(*db, "group", context);
  context.read[kReadGroups] += static_cast<int64_t>(groups.size());

  const ContactNames& names = contactNames(context.home);
  const std::string senderSQL = std::string(
                                    "SELECT json, profileFullName, e164 FROM "
                                    "conversations WHERE ") +
                                db->schema().serviceId + " = ?1 LIMIT 1";
  int64_t skipped = 0;
  std::vector<Debt> debts;
  for (const Conversation& group : groups) {
    const int64_t window = std::min(group.unread, kMaxGroupWindow);
    std::vector<Message> messages = lastMessages(*db, group.id, window + 1, context, skipped);
    size_t start = messages.size() > static_cast<size_t>(window)
                       ? messages.size() - static_cast<size_t>(window)
                       : 0;
    const Message* before = start > 0 ? &messages[start - 1] : nullptr;
    std::vector<const Message*> incoming;
    for (size_t i = start; i < messages.size(); ++i) {
      if (!messages[i].fromMe) incoming.push_back(&messages[i]);
    }
    if (incoming.empty()) continue;
    if (context.now - incoming.back()->date > kLookBack) continue;

    const Message* chosen = nullptr;
    auto mention = std::find_if(incoming.begin(), incoming.end(),
                                [](const Message* m) { return m->mentionsMe && m->unread; });
    if (mention != incoming.end()) chosen = *mention;
    // Somebody answered the user's own message with a question of their own.
    if (chosen == nullptr && before != nullptr && before->fromMe && incoming.front()->unread &&
        asksSomething(incoming.front()->text)) {
      chosen = incoming.front();
    }
    if (chosen == nullptr) continue;

    std::string sender;
    if (!chosen->sender.empty()) {
      db->query(senderSQL, {chosen->sender}, context, [&](const CipherRow& row) {
        sender = clean(signalName(text(row[0]).value_or("{}"), text(row[1]), text(row[2]), names));
        return false;
      });
    }
    Debt debt;
    debt.channel = kChannelGroup;
    debt.who = clean(signalName(group.json, std::nullopt, std::nullopt, {}));
    if (debt.who.empty() && group.name) debt.who = clean(*group.name);
    if (!sender.empty()) debt.who += std::string(texts::kDot) + sender;
    debt.text = chosen->text;
    debt.date = chosen->date;
    debt.asks = true;
    debt.unread = group.unread > 1 ? group.unread : 1;
    debt.link = kSignalAddress;
    debts.push_back(std::move(debt));
  }
  reportSkipped(skipped, context);
  return debts;
}

}  // namespace zirta
