#include "testing/signal_store.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "testing/temp_home.h"

namespace zirta::testing {

// Several message columns are generated and cannot be inserted; expiresAt, for example, with
// expirationStartTimestamp 5000 and expireTimer 60 is 5000 + 60 * 1000 = 65000.
const char* const kSignalSchema = R"sql(CREATE TABLE messages(
  rowid INTEGER PRIMARY KEY ASC,
  id STRING UNIQUE,
  json TEXT,
  readStatus INTEGER,
  sent_at INTEGER,
  schemaVersion INTEGER,
  conversationId STRING,
  received_at INTEGER,
  hasAttachments INTEGER,
  hasFileAttachments INTEGER,
  hasVisualMediaAttachments INTEGER,
  expireTimer INTEGER,
  expirationStartTimestamp INTEGER,
  type STRING,
  body TEXT,
  isErased INTEGER,
  isViewOnce INTEGER,
  sourceServiceId TEXT,
  serverGuid STRING NULL,
  expiresAt INT GENERATED ALWAYS AS (expirationStartTimestamp + (expireTimer * 1000)),
  sourceDevice INTEGER,
  storyId STRING,
  isStory INTEGER GENERATED ALWAYS AS (type IS 'story'),
  isChangeCreatedByUs INTEGER NOT NULL DEFAULT 0,
  isTimerChangeFromSync INTEGER GENERATED ALWAYS AS (json_extract(json, '$.expirationTimerUpdate.fromSync') IS 1),
  seenStatus NUMBER default 0,
  mentionsMe INTEGER NOT NULL DEFAULT 0,
  isGroupLeaveEvent INTEGER GENERATED ALWAYS AS (
    type IS 'group-v2-change' AND
    json_array_length(json_extract(json, '$.groupV2Change.details')) IS 1 AND
    json_extract(json, '$.groupV2Change.details[0].type') IS 'member-remove' AND
    json_extract(json, '$.groupV2Change.from') IS NOT NULL AND
    json_extract(json, '$.groupV2Change.from') IS json_extract(json, '$.groupV2Change.details[0].aci')),
  isGroupLeaveEventFromOther INTEGER GENERATED ALWAYS AS (isGroupLeaveEvent IS 1 AND isChangeCreatedByUs IS 0),
  timestamp INTEGER,
  received_at_ms INTEGER,
  unidentifiedDeliveryReceived INTEGER,
  serverTimestamp INTEGER,
  source TEXT
);
CREATE TABLE conversations(
  id STRING PRIMARY KEY ASC,
  json TEXT,
  active_at INTEGER,
  type STRING,
  members TEXT,
  name TEXT,
  profileName TEXT,
  profileFamilyName TEXT,
  profileFullName TEXT,
  e164 TEXT,
  serviceId TEXT,
  groupId TEXT,
  profileLastFetchedAt INTEGER,
  expireTimerVersion INTEGER NOT NULL DEFAULT 1
);
)sql";

// Doubles each single quote inside the literal: it's becomes 'it''s'.
std::string sqlQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

namespace {

// An absent value becomes the bare keyword NULL, not a quoted string.
std::string orNull(const std::optional<std::string>& text) {
  return text ? sqlQuoted(*text) : "NULL";
}

std::string orNull(const std::optional<int64_t>& number) {
  return number ? std::to_string(*number) : "NULL";
}

}  // namespace

std::string signalStoreSQL(const std::vector<SignalConversation>& conversations,
                           const std::vector<SignalMessage>& messages, int version) {
  std::string sql = kSignalSchema;
  sql += "BEGIN;\n";
  for (const SignalConversation& c : conversations) {
    sql +=
        "INSERT INTO conversations(id, json, type, name, profileFullName, e164, serviceId) "
        "VALUES(" +
        sqlQuoted(c.id) + ", " + sqlQuoted(c.json) + ", " + sqlQuoted(c.type) + ", " +
        orNull(c.name) + ", " + orNull(c.profileFullName) + ", " + orNull(c.e164) + ", " +
        orNull(c.serviceId) + ");\n";
  }
  // The counter is incremented before use, so the first message gets id 'm1001' and received_at
  // 1001, the second 'm1002' and 1002; received_at follows input order.
  int64_t counter = 1000;
  for (const SignalMessage& m : messages) {
    ++counter;
    sql +=
        "INSERT INTO messages(id, conversationId, type, body, json, sent_at, received_at, "
        "received_at_ms, readStatus, mentionsMe, hasAttachments, sourceServiceId, expireTimer, "
        "expirationStartTimestamp) VALUES(" +
        sqlQuoted("m" + std::to_string(counter)) + ", " + sqlQuoted(m.conversationId) + ", " +
        sqlQuoted(m.type) + ", " + orNull(m.body) + ", " + sqlQuoted(m.json) + ", " +
        std::to_string(m.sentAt) + ", " + std::to_string(counter) + ", " + orNull(m.receivedAtMs) +
        ", " + std::to_string(m.readStatus) + ", " + std::to_string(m.mentionsMe) + ", " +
        std::to_string(m.hasAttachments) + ", " + orNull(m.sourceServiceId) + ", " +
        orNull(m.expireTimer) + ", " + orNull(m.expirationStartTimestamp) + ");\n";
  }
  sql += "COMMIT;\nPRAGMA user_version = " + std::to_string(version) + ";\n";
  return sql;
}

std::string sqlcipherExe() {
  return (std::filesystem::path(zirtaExe()).parent_path() / "zirta-sqlcipher").string();
}

std::optional<std::string> runSQLCipher(const std::filesystem::path& path,
                                        const std::string& keyHex, const std::string& sql,
                                        bool readOnly, std::string* problem) {
  TempHome scratch;
  std::filesystem::path input = scratch.path() / "input.sql";
  // zirta-sqlcipher reads the key from the first line of the input file and the SQL after it.
  std::ofstream(input, std::ios::binary) << keyHex << "\n" << sql;
  std::vector<std::string> args;
  if (readOnly) args.push_back("--ro");
  args.push_back(path.string());
  args.push_back(input.string());
  RunResult result = runProgram(sqlcipherExe(), args, scratch.path(), {}, 60);
  // Any non-zero status gives nullopt, with the status written to *problem only when a pointer is
  // given.
  if (result.status != 0) {
    if (problem != nullptr) *problem = "zirta-sqlcipher: stato " + std::to_string(result.status);
    return std::nullopt;
  }
  // On success the caller gets the program's standard output.
  return result.out;
}

bool writeSignalHome(const std::filesystem::path& home,
                     const std::vector<SignalConversation>& conversations,
                     const std::vector<SignalMessage>& messages, const std::string& keyHex,
                     int version, const std::string& config) {
  const std::filesystem::path folder = home / ".config" / "Signal";
  std::filesystem::create_directories(folder / "sql");
  // An empty `config` writes a JSON object holding only the key; any other text is written as
  // given.
  std::ofstream(folder / "config.json")
      << (config.empty() ? "{\n  \"key\": \"" + keyHex + "\"\n}\n" : config);
  // Puts the database in WAL journal mode before the schema and data script; true only when
  // zirta-sqlcipher exits with 0.
  return runSQLCipher(
             folder / "sql" / "db.sqlite", keyHex,
             "PRAGMA journal_mode = WAL;\n" + signalStoreSQL(conversations, messages, version))
      .has_value();
}

std::optional<std::string> safeStorageWrap(const std::string& password,
                                           const std::string& plaintext) {
  TempHome scratch;
  // Derives a 16-byte key with PBKDF2 over SHA-1, using the salt and iteration count given here.
  RunResult derived =
      runProgram("/usr/bin/openssl",
                 {"kdf", "-keylen", "16", "-kdfopt", "digest:SHA1", "-kdfopt", "pass:" + password,
                  "-kdfopt", "salt:saltysalt", "-kdfopt", "iter:1", "PBKDF2"},
                 scratch.path(), {}, 30);
  if (derived.status != 0) return std::nullopt;
  std::string key;
  // Keeps only hexadecimal digits, lowercased, dropping anything else openssl prints around or
  // between them.
  for (char c : derived.out) {
    if (std::isxdigit(static_cast<unsigned char>(c))) key += static_cast<char>(std::tolower(c));
  }
  const std::filesystem::path in = scratch.path() / "plain";
  const std::filesystem::path out = scratch.path() / "sealed";
  std::ofstream(in, std::ios::binary) << plaintext;
  RunResult sealed =
      runProgram("/usr/bin/openssl",
                 {"enc", "-aes-128-cbc", "-K", key, "-iv", "20202020202020202020202020202020",
                  "-in", in.string(), "-out", out.string()},
                 scratch.path(), {}, 30);
  // A failure of either openssl run yields nullopt.
  if (sealed.status != 0) return std::nullopt;
  std::ifstream file(out, std::ios::binary);
  // The result is the three characters v11 followed by the raw ciphertext bytes.
  return "v11" +
         std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Writes two lowercase digits per byte, high half first: byte 0xA7 gives a7, and empty data gives
// an empty string.
std::string hexOf(const std::string& data) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : data) {
    hex += kHex[c >> 4];
    hex += kHex[c & 0xf];
  }
  return hex;
}

}  // namespace zirta::testing
