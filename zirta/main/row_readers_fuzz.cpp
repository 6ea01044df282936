// Fills the four source databases of a home in memory (/dev/shm) with rows whose every column
// holds a value chosen by the input (NULL, small and extreme integers, any double, texts and
// blobs of any bytes, recent moments in each database's clock), then runs the scan, its text and
// JSON reports and the two diagnostic reports on them. Names, texts and dates from damaged
// databases must never crash a reader or reach undefined behaviour in a time form.
//
// The tables hold only the columns the readers use, without constraints, so that every value
// lands where the fuzzer put it.
#include <sqlite3.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "zirta/core/clock.h"
#include "zirta/core/settings.h"
#include "zirta/main/command_line.h"
#include "zirta/scan/scan.h"
#include "zirta/sources/diagnostics.h"
#include "zirta/sources/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace zirta;

// One table to create: its name and its column names, which are declared with no types.
struct Table {
  const char* name;
  std::vector<const char*> columns;
};

// A database file, its tables and its connection. The connection is opened once and reused for
// every input.
struct Store {
  fs::path path;
  std::vector<Table> tables;
  sqlite3* db = nullptr;
};

constexpr int kRowsPerTable = 4;

// Values of the input, read in turn; NULL once it runs out.
class Values {
 public:
  // Reads the input from its start. Text and blob views point into the input, and SQLite copies
  // them on binding.
  Values(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // One tag byte picks the kind of value by tag % 8. For example, tag 9 gives 1, a small integer.
  // Once the input runs out, every later column gets NULL.
  void bindNext(sqlite3_stmt* stmt, int column, double now) {
    uint8_t tag;
    if (!byte(tag)) {
      sqlite3_bind_null(stmt, column);
      return;
    }
    switch (tag % 8) {
      case 0:
        sqlite3_bind_null(stmt, column);
        break;
      case 1: {
        uint8_t b = 0;
        byte(b);
        // b % 16 - 2 spans -2 to 13; for example, b = 1 gives -1.
        sqlite3_bind_int64(stmt, column, static_cast<int64_t>(b % 16) - 2);
        break;
      }
      case 2: {
        uint64_t raw = fixed();
        int64_t value;
        // The eight bytes are reused bit for bit as a signed integer, or below as a double, which
        // can then be a NaN, an infinity or a subnormal.
        std::memcpy(&value, &raw, sizeof value);
        sqlite3_bind_int64(stmt, column, value);
        break;
      }
      case 3: {
        uint64_t raw = fixed();
        double value;
        std::memcpy(&value, &raw, sizeof value);
        sqlite3_bind_double(stmt, column, value);
        break;
      }
      case 4: {
        uint8_t length = 0;
        byte(length);
        // The length byte allows up to 255 bytes of any content, not necessarily valid UTF-8, and
        // take shortens it at the end of the input.
        std::string_view text = take(length);
        sqlite3_bind_text(stmt, column, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        break;
      }
      case 5: {
        uint8_t high = 0, low = 0;
        byte(high);
        byte(low);
        // A two-byte big-endian length, up to 65535; high 1 and low 2 give 258.
        std::string_view bytes = take(static_cast<size_t>(high) << 8 | low);
        sqlite3_bind_blob(stmt, column, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
        break;
      }
      case 6: {
        // A moment of the last days, in one of the clocks the databases use.
        uint8_t clock = 0, minutes = 0;
        byte(clock);
        byte(minutes);
        // Steps of ten minutes back from now: the largest byte, 255, gives 153000 seconds, about
        // 42.5 hours.
        const double moment = now - minutes * 600.0;
        switch (clock % 3) {
          case 0:  // Messages: nanoseconds since 2001
            sqlite3_bind_int64(stmt, column,
                               static_cast<int64_t>((moment - kReferenceDateOffset) * 1e9));
            break;
          case 1:  // WhatsApp and calls: seconds since 2001
            sqlite3_bind_double(stmt, column, moment - kReferenceDateOffset);
            break;
          default:  // Mail: seconds since 1970
            sqlite3_bind_int64(stmt, column, static_cast<int64_t>(moment));
        }
        break;
      }
      default: {
        static const std::array<double, 5> kReals = {
            1e300, -1e300, std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(), 9.3e18};
        uint8_t which = 0;
        byte(which);
        // Values 0 to 4 pick from kReals; 5 and 6 give the int64 limits.
        if (which % 7 < 5) {
          sqlite3_bind_double(stmt, column, kReals[which % 7]);
        } else {
          sqlite3_bind_int64(stmt, column,
                             which % 7 == 5 ? std::numeric_limits<int64_t>::max()
                                            : std::numeric_limits<int64_t>::min());
        }
      }
    }
  }

 private:
  // At the end of the input it returns false and leaves b untouched, so callers that ignore the
  // result keep their zero.
  bool byte(uint8_t& b) {
    if (at_ >= size_) return false;
    b = data_[at_++];
    return true;
  }
  // Builds a big-endian value from eight bytes; bytes past the end count as zero.
  uint64_t fixed() {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      uint8_t b = 0;
      byte(b);
      value = value << 8 | b;
    }
    return value;
  }
  // Clamps n to what remains, so at_ never passes size_.
  std::string_view take(size_t n) {
    n = std::min(n, size_ - at_);
    std::string_view out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Set up once in LLVMFuzzerInitialize and shared by every input.
fs::path home;
std::vector<Store> stores;

// SQLITE_OK, SQLITE_DONE and SQLITE_ROW count as success. Anything else prints SQLite's message
// and aborts, so a failed setup stops the fuzzer before the scan runs.
void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    abort();
  }
}

void openStore(Store& store) {
  fs::create_directories(store.path.parent_path());
  check(sqlite3_open(store.path.c_str(), &store.db), store.db);
  for (const Table& t : store.tables) {
    std::string sql = std::string("CREATE TABLE ") + t.name + " (";
    for (size_t i = 0; i < t.columns.size(); ++i)
      sql += (i ? ", " : "") + std::string(t.columns[i]);
    check(sqlite3_exec(store.db, (sql + ")").c_str(), nullptr, nullptr, nullptr), store.db);
  }
}

// Everything runs in one transaction. Old rows are deleted first, so each input starts from empty
// tables. Then kRowsPerTable rows are inserted, with each column bound from values in turn.
void fill(Store& store, Values& values, double now) {
  check(sqlite3_exec(store.db, "BEGIN", nullptr, nullptr, nullptr), store.db);
  for (const Table& t : store.tables) {
    check(sqlite3_exec(store.db, (std::string("DELETE FROM ") + t.name).c_str(), nullptr, nullptr,
                       nullptr),
          store.db);
    std::string sql = std::string("INSERT INTO ") + t.name + " VALUES (";
    for (size_t i = 0; i < t.columns.size(); ++i) sql += i ? ", ?" : "?";
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(store.db, (sql + ")").c_str(), -1, &insert, nullptr), store.db);
    for (int row = 0; row < kRowsPerTable; ++row) {
      for (size_t c = 0; c < t.columns.size(); ++c) {
        values.bindNext(insert, static_cast<int>(c + 1), now);
      }
      check(sqlite3_step(insert), store.db);
      // Resetting lets the same prepared insert run again. Every binding is overwritten on the
      // next row.
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }
  check(sqlite3_exec(store.db, "COMMIT", nullptr, nullptr, nullptr), store.db);
}

}  // namespace

// Runs once. mkdtemp replaces the X's with a unique name under /dev/shm.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/dev/shm/zirta-rows-XXXXXX";
  if (mkdtemp(folder) == nullptr) abort();
  home = folder;
  // The paths come from the same functions the readers use, except the Mail index, which is
  // written out here.
  stores = {
      {messagesPath(home),
       {{"chat", {"ROWID", "chat_identifier", "style"}},
        {"chat_message_join", {"chat_id", "message_id"}},
        {"message",
         {"ROWID", "text", "attributedBody", "date", "is_from_me", "is_read",
          "associated_message_type"}}}},
      {waPath(home),
       {{"ZWACHATSESSION",
         {"Z_PK", "ZSESSIONTYPE", "ZPARTNERNAME", "ZCONTACTJID", "ZUNREADCOUNT", "ZARCHIVED",
          "ZREMOVED"}},
        {"ZWAMESSAGE",
         {"ZCHATSESSION", "ZISFROMME", "ZTEXT", "ZMESSAGEDATE", "ZMESSAGETYPE", "ZGROUPEVENTTYPE",
          "ZGROUPMEMBER", "ZPUSHNAME"}},
        {"ZWAGROUPMEMBER", {"Z_PK", "ZCONTACTNAME", "ZFIRSTNAME"}}}},
      {home / "Library/Mail/V10/MailData/Envelope Index",
       {{"messages",
         {"ROWID", "sender", "subject", "summary", "date_received", "date_sent", "conversation_id",
          "read", "deleted", "global_message_id", "is_urgent", "list_id_hash", "unsubscribe_type",
          "automated_conversation", "mailbox"}},
        {"addresses", {"ROWID", "address", "comment"}},
        {"subjects", {"ROWID", "subject"}},
        {"summaries", {"ROWID", "summary"}},
        {"labels", {"message_id", "mailbox_id"}},
        {"mailboxes", {"ROWID", "url"}},
        {"recipients", {"message", "address"}},
        {"message_global_data", {"ROWID", "message_id_header"}}}},
      {callDBPath(home),
       {{"ZCALLRECORD", {"ZADDRESS", "ZNAME", "ZDATE", "ZANSWERED", "ZORIGINATED"}}}},
  };
  for (Store& s : stores) openStore(s);
  // Closes the connections and removes the folder at exit. The error_code overload keeps a failed
  // removal from throwing.
  atexit([] {
    for (Store& s : stores) sqlite3_close(s.db);
    std::error_code ignored;
    fs::remove_all(home, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A fixed moment: a finding replays with the very dates it was found with.
  constexpr double now = 1.8e9;
  Values values(data, size);
  // The stores are always filled in this order, so a given byte position always feeds the same
  // column and a finding replays the same way.
  for (Store& s : stores) fill(s, values, now);

  Settings settings;
  // The scan judges age against the same fixed now that the case-6 moments were built from, so
  // those moments fall inside the last 42.5 hours.
  Scan result = scan(settings, ScanContext(home, now));
  std::ostringstream out;
  printTextReport(out, result, "sera", now);
  out << jsonReport(result);
  ScanContext schema(home, now), sources(home, now);
  printSchema(out, schema);
  printSources(out, sources, false);
  return 0;
}
