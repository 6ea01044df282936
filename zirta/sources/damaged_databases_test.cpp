// Every source reader and report on homes where one database is damaged: no crash, the damage
// reported as problem lines, and the other sources read as usual.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "testing/fixture_home.h"
#include "zirta/sources/calls.h"
#include "zirta/sources/diagnostics.h"
#include "zirta/sources/mail.h"
#include "zirta/sources/whatsapp.h"
#include "zirta/sources/whatsapp_groups.h"

namespace zirta {
namespace {

using testing::FixtureHome;
using testing::Store;

constexpr double kHour = 3600;

// The three ways a store file is spoiled: overwritten with noise, cut short, or left valid but
// missing the table its reader queries.
enum class Damage { RandomBytes, Truncated, MissingTable };

// Fills every store with one recent item per channel that should become a debt, plus old, read
// rows that only add bulk. The recent items are an unread direct chat, a group message mentioning
// the key mari, a missed call, and mail from a sender the user wrote to before. The Messages store
// gets a chat too, though readAll reads no debts from it. Closing at the end puts everything on
// disk before damage touches the files.
void fill(FixtureHome& home, double now) {
  home.addWhatsAppChat({.jid = "393331234567@s.whatsapp.net", .name = "Anna", .unread = 1},
                       {{.text = "Ci sei?", .date = now - 2 * kHour}});
  home.addWhatsAppChat({.jid = "1@g.us", .name = "Gruppo", .unread = 1, .sessionType = 1},
                       {{.text = "Mario?", .date = now - 2 * kHour}});
  // Enough rows that the tables spread over many pages, which a truncated copy loses.
  for (int i = 0; i < 300; ++i) {
    home.addWhatsAppChat({.jid = std::to_string(i) + "@s.whatsapp.net", .name = "Vecchio"},
                         {{.text = std::string(200, 'x'), .date = now - 100 * kHour}});
    home.addCall({.address = "+39 333 000 " + std::to_string(1000 + i),
                  .date = now - 100 * kHour,
                  .answered = true});
  }
  home.addSentMail({"luca@example.com"}, now - 50 * kHour);
  for (int i = 0; i < 100; ++i) {
    home.addMail({.from = "altro" + std::to_string(i) + "@example.com",
                  .subject = std::string(300, 's'),
                  .date = now - 100 * kHour,
                  .read = true});
  }
  home.addMail({.from = "luca@example.com", .subject = "Domani?", .date = now - 2 * kHour});
  home.addCall({.address = "+39 333 123 4567", .date = now - 2 * kHour});
  home.addChat("+393331234567", {{.text = "ciao", .date = now - 2 * kHour}});
  home.close();
}

std::string missingTable(Store store) {
  switch (store) {
    case Store::WhatsApp:
      return "ZWAMESSAGE";
    case Store::Mail:
      return "labels";
    case Store::Calls:
      return "ZCALLRECORD";
    case Store::Messages:
      return "message";
  }
  // Reached only for a value outside the enum.
  return "";
}

void damage(FixtureHome& home, Store store, Damage how) {
  std::filesystem::path file = home.dbPath(store);
  switch (how) {
    case Damage::RandomBytes: {
      // Seeding by the store keeps the noise the same on every run, so a failure can be
      // reproduced.
      std::mt19937 random(static_cast<unsigned>(store));
      std::string bytes(8192, '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      // The 8192 bytes replace the whole file, so none of the original content is left.
      std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
      break;
    }
    case Damage::Truncated:
      // Keeping a third of the file drops the later pages that the bulk rows fill.
      std::filesystem::resize_file(file, std::filesystem::file_size(file) / 3);
      break;
    case Damage::MissingTable: {
      home.exec(store, "DROP TABLE " + missingTable(store));
      // Closing again puts the dropped table on disk before the readers open the file.
      home.close();
      break;
    }
  }
}

struct Outcome {
  std::vector<Debt> debts;
  std::vector<std::string> problems;
  std::string schema;
  std::string sources;
};

// All four debt readers share one context, so problems pile up in reading order: WhatsApp, calls,
// mail, then groups. The schema and source reports get their own contexts so their lines stay out
// of o.problems.
Outcome readAll(const std::filesystem::path& home, double now) {
  Outcome o;
  ScanContext context(home, now);
  for (auto reader : {whatsappDebts, callDebts, mailDebts}) {
    for (Debt& d : reader(context, scanStatements())) o.debts.push_back(std::move(d));
  }
  for (Debt& d : whatsappGroupDebts(context, "mari")) o.debts.push_back(std::move(d));
  o.problems = context.problems;
  std::ostringstream schema, sources;
  ScanContext schemaContext(home, now), sourcesContext(home, now);
  printSchema(schema, schemaContext);
  printSources(sources, sourcesContext, false);
  o.schema = schema.str();
  o.sources = sources.str();
  return o;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(DamagedDatabases, EachDamageIsReportedAndTheOtherSourcesStillRead) {
  // Fixture data here is placed relative to the real clock rather than to a fixed moment.
  const double now = nowSeconds();
  const struct {
    Store store;
    std::vector<std::string> lostChannels;
    const char* unreadableLine;  // what the source report says when the file does not open
  } stores[] = {
      {Store::WhatsApp, {"WhatsApp", "Gruppo"}, "WhatsApp: database non leggibile"},
      {Store::Mail, {"Email"}, "Mail: indice non leggibile"},
      {Store::Calls, {"Chiamate"}, nullptr},
      {Store::Messages, {}, "Messaggi: database non leggibile"},
  };
  for (const auto& s : stores) {
    for (Damage how : {Damage::RandomBytes, Damage::Truncated, Damage::MissingTable}) {
      FixtureHome home;
      fill(home, now);
      const std::string file = home.dbPath(s.store).filename().string();
      SCOPED_TRACE(file + ", damage " + std::to_string(static_cast<int>(how)));
      damage(home, s.store, how);
      Outcome o = readAll(home.path(), now);

      // The expected problem line: the file's own name for noise or truncation, SQLite's message
      // for a missing table.
      std::string problem = how == Damage::RandomBytes ? file + ": non è un database"
                            : how == Damage::Truncated
                                ? file + ": danneggiato"
                                : "SQL: no such table: " + missingTable(s.store);
      std::vector<std::string> expected;
      switch (s.store) {
        case Store::WhatsApp:
          expected = {problem, problem};
          break;  // chats and groups
        case Store::Mail:
          expected = {problem};
          // The thread query fails; the count fails; the staleness check still runs.
          if (how == Damage::MissingTable)
            expected = {problem, "Mail: lo schema del database è cambiato", problem};
          break;
        case Store::Calls:
          expected = {problem};
          break;
        case Store::Messages:
          break;  // no reader here reads it
      }
      // Problem lines must match exactly and in order, so an extra or repeated report fails the
      // test.
      EXPECT_EQ(o.problems, expected);

      std::vector<std::string> channels;
      for (const Debt& d : o.debts) channels.push_back(d.channel);
      std::vector<std::string> kept;
      // Undamaged, each reader gives one debt, in reading order; the damaged store's channels are
      // taken out of that list.
      for (const char* c : {"WhatsApp", "Chiamate", "Email", "Gruppo"}) {
        if (!contains(s.lostChannels, c)) kept.push_back(c);
      }
      EXPECT_EQ(channels, kept);

      std::vector<std::string> schema = lines(o.schema);
      if (s.store == Store::WhatsApp && how == Damage::MissingTable) {
        EXPECT_TRUE(contains(schema, "ZWAMESSAGE: "));  // no count reads messages
      } else if (s.store != Store::Messages) {
        ASSERT_FALSE(schema.empty());
        // The schema report ends with the same problem line, marked with !.
        EXPECT_EQ(schema.back(), "! " + problem);
      }
      std::vector<std::string> sources = lines(o.sources);
      if (s.unreadableLine != nullptr) {
        // A file that opens but lacks a table is not called unreadable, so the line appears only
        // for noise and truncation.
        EXPECT_EQ(contains(sources, s.unreadableLine), how != Damage::MissingTable);
      }
      ASSERT_FALSE(sources.empty());
      EXPECT_TRUE(sources.back().starts_with("Mail è aperta: no"));  // the report went through
    }
  }
}

}  // namespace
}  // namespace zirta
