#include "zirta/scan/urgency.h"

#include <gtest/gtest.h>

namespace zirta {
namespace {

constexpr double kNow = 1'800'000'000;

Debt debt(const std::string& channel, const std::string& who, const std::string& text,
          double ageSeconds, int64_t unread = 1) {
  Debt d{.channel = channel, .who = who, .text = text, .date = kNow - ageSeconds, .asks = false};
  d.unread = unread;
  return d;
}

TEST(Urgency, RulesApplyInOrderWithTheirReasonTexts) {
  Settings vip;
  vip.vip = {"  anna \t", "   "};
  struct Case {
    const char* name;
    Debt debt;
    const Settings& settings;
    const char* expected;
  };
  Settings plain;
  Debt mailFlag = debt("Email", "Banca", "Estratto conto", 600);
  mailFlag.mailUrgent = true;
  Debt handleVip = debt("WhatsApp", "+39 333", "ciao", 60);
  handleVip.handle = "anna@example.com";
  const Case cases[] = {
      {"vip by name, wins over a word", debt("WhatsApp", "Anna Rossi", "URGENTE", 60), vip,
       "persona importante"},
      {"vip by handle", handleVip, vip, "persona importante"},
      {"blank vip entry matches nothing", debt("WhatsApp", "Luca", "ciao", 60), vip, ""},
      {"three calls", debt("Chiamate", "Luca", "Ti ha chiamato", 600, 3), plain,
       "ti ha chiamato 3 volte"},
      {"one call", debt("Chiamate", "Luca", "Ti ha chiamato", 600, 1), plain, ""},
      {"capital URGENTE reports urgente", debt("Messaggi", "Luca", "Rispondi, URGENTE", 60), plain,
       "scrive «urgente»"},
      {"sospeso contains sos", debt("Messaggi", "Luca", "il conto è sospeso", 60), plain,
       "scrive «sos»"},
      {"deadline today", debt("Messaggi", "Luca", "mi serve entro le 18", 3600), plain,
       "scadenza oggi"},
      {"deadline 25 hours old", debt("Messaggi", "Luca", "mi serve entro le 18", 90000), plain, ""},
      {"deadline with a digit, any case", debt("Messaggi", "Luca", "ENTRO 5 minuti", 60), plain,
       "scadenza oggi"},
      {"four in a row", debt("Messaggi", "Luca", "ehi", 600, 4), plain,
       "ti ha scritto 4 volte di fila"},
      {"four in a row in a group", debt("Gruppo", "Calcetto", "ehi", 600, 4), plain, ""},
      {"four in a row by mail", debt("Email", "Luca", "ehi", 600, 4), plain, ""},
      {"four in a row, 40 minutes old", debt("Messaggi", "Luca", "ehi", 2400, 4), plain, ""},
      {"mail flag", mailFlag, plain, "Mail la segna come urgente"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(urgencyReason(c.debt, c.settings, kNow), c.expected);
    EXPECT_EQ(markUrgent(c.debt, c.settings, kNow).urgent, c.expected);
  }
}

}  // namespace
}  // namespace zirta
