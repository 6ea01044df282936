/*
 * Checks the scene's JSON in both directions: the exact object sent, the round trip back, each
 * accepted value trimmed, cut or bounded as its row says, and refused values leaving every field
 * untouched. Cases run as tables under SCOPED_TRACE and are compared by whole-Settings equality,
 * so a stray change to any other field also fails.
 */
#include "zirta/app/settings_json.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <variant>

namespace zirta {
namespace {

using nlohmann::json;

// Fixed facts, so the sent object does not depend on what the machine has installed.
const SettingsFacts kFacts{"1.4.2", true, false};

// Gives a value to each of the 21 fields behind the scene keys, including non-ASCII texts.
Settings unusual() {
  Settings s;
  s.eveningOn = false;
  // 1305 minutes is 21 h 45 m, sent as "21:45".
  s.evening = 1305;
  s.morningOn = true;
  // 425 minutes is 7 h 5 m, sent as "07:05".
  s.morning = 425;
  s.whatsapp = false;
  s.groups = false;
  s.mail = false;
  s.messages = false;
  s.alerts = AlertTarget::kMac;
  s.hiddenStars = {"github", "vercel"};
  s.extraStars = {"stripe"};
  s.onboarded = true;
  s.seenVersion = "1.4.0";
  s.vip = {"Anna Rossi", "Mamma 👩🏽‍💻"};
  s.calls = false;
  s.silence = true;
  s.silenceWeekdays = false;
  s.minutesPer = 30;
  s.agentStyle = "breve, cordiale";
  s.signature = "— Luca";
  s.agentEngine = "claude";
  return s;
}

// The 21 setting keys plus the three facts make 24; JSON object equality ignores the order the
// keys are written in.
TEST(SettingsJSON, SendsTheTwentyFourKeys) {
  EXPECT_EQ(settingsJSON(unusual(), kFacts), json({{"sera", false},
                                                   {"oraSera", "21:45"},
                                                   {"mattino", true},
                                                   {"oraMattino", "07:05"},
                                                   {"whatsapp", false},
                                                   {"gruppi", false},
                                                   {"email", false},
                                                   {"messaggi", false},
                                                   {"stelleNascoste", {"github", "vercel"}},
                                                   {"stelleAggiunte", {"stripe"}},
                                                   {"avvisi", "mac"},
                                                   {"benvenuto", true},
                                                   {"versione", "1.4.2"},
                                                   {"vista", "1.4.0"},
                                                   {"vip", {"Anna Rossi", "Mamma 👩🏽‍💻"}},
                                                   {"chiamate", false},
                                                   {"silenzio", true},
                                                   {"silenzioFeriali", false},
                                                   {"minuti", 30},
                                                   {"stile", "breve, cordiale"},
                                                   {"firma", "— Luca"},
                                                   {"motore", "claude"},
                                                   {"apple", true},
                                                   {"claudeCode", false}}));
}

TEST(SettingsJSON, TakingBackWhatItSentChangesNothing) {
  // Covers both the defaults and unusual(), so a change in each direction is tried.
  for (const Settings& original : {Settings(), unusual()}) {
    Settings s = original;
    applySettingsJSON(s, settingsJSON(original, kFacts));
    EXPECT_EQ(s, original);
    // Starting from other values, the same object brings every field back.
    Settings other = original == Settings() ? unusual() : Settings();
    applySettingsJSON(other, settingsJSON(original, kFacts));
    EXPECT_EQ(other, original);
  }
}

// In the firma case, 499 x's plus two emoji make 501 user-perceived characters; the cut to 500
// keeps the multi-code-point sequence whole and drops the thumb. The very negative minutes exceed
// int, yet they clamp to 1 because the clamp works in double.
TEST(SettingsJSON, TakesEachValueCheckedAndBounded) {
  struct Case {
    const char* name;
    json object;
    void (*expect)(Settings&);  // applied to the defaults: the settings expected afterwards
  } cases[] = {
      {"evening time", {{"oraSera", "18:30"}}, [](Settings& s) { s.evening = 1110; }},
      {"morning time without zeros", {{"oraMattino", "7:5"}}, [](Settings& s) { s.morning = 425; }},
      {"plus signs and doubled colons",
       {{"oraMattino", "::+6::+00:"}},
       [](Settings& s) { s.morning = 360; }},
      {"minutes below the bounds", {{"minuti", 0}}, [](Settings& s) { s.minutesPer = 1; }},
      {"minutes above the bounds", {{"minuti", 90}}, [](Settings& s) { s.minutesPer = 30; }},
      {"very negative minutes", {{"minuti", -5000000000LL}}, [](Settings& s) { s.minutesPer = 1; }},
      {"whole minutes written with a fraction",
       {{"minuti", 7.0}},
       [](Settings& s) { s.minutesPer = 7; }},
      {"vip trimmed, empty ones dropped",
       {{"vip", {"  anna\t", "", " \t ", "\u00a0Luca Bianchi\u3000", "riga\nnuova\n"}}},
       [](Settings& s) {
         // Tabs, spaces, U+00A0 and U+3000 are trimmed and blank entries dropped, but newlines are
         // not horizontal space and stay inside and at the end.
         s.vip = {"anna", "Luca Bianchi", "riga\nnuova\n"};
       }},
      {"seen version cut to 20 characters",
       {{"vista", "abcdefghijklmnopqrstuvwxy"}},
       [](Settings& s) { s.seenVersion = "abcdefghijklmnopqrst"; }},
      {"cuts count user-perceived characters",
       {{"firma", std::string(499, 'x') + "👩🏽‍💻👍"}},
       [](Settings& s) { s.signature = std::string(499, 'x') + "👩🏽‍💻"; }},
      {"style cut to 2000 characters",
       {{"stile", std::string(2100, 'a')}},
       [](Settings& s) { s.agentStyle = std::string(2000, 'a'); }},
      {"alerts", {{"avvisi", "trelvo"}}, [](Settings& s) { s.alerts = AlertTarget::kTrelvo; }},
      {"engine", {{"motore", "claude"}}, [](Settings& s) { s.agentEngine = "claude"; }},
      {"lists kept as they are",
       {{"stelleNascoste", {" a ", ""}}, {"stelleAggiunte", json::array()}},
       [](Settings& s) {
         // stelleNascoste is not a trimmed row, so " a " and "" survive; after the empty
         // stelleAggiunte list, extraStars must still equal its default.
         s.hiddenStars = {" a ", ""};
       }},
      {"switches",
       {{"sera", false}, {"silenzio", true}, {"benvenuto", true}},
       [](Settings& s) {
         s.eveningOn = false;
         s.silence = true;
         s.onboarded = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings expected;
    // Each expectation starts from the defaults, so only the fields `expect` names may change.
    c.expect(expected);
    Settings s;
    applySettingsJSON(s, c.object);
    EXPECT_EQ(s, expected);
  }
}

TEST(SettingsJSON, LeavesFieldsAloneForValuesItDoesNotAccept) {
  // Refused for these reasons: hour 24 or minute 60; one or three pieces; a minus, a letter or a
  // leading space is not a digit; "+" alone is empty; twenty nines overflow int; numbers where
  // text is due, and text, null, fractions or booleans where numbers are due; a list with a
  // non-text entry; fact and unknown keys; a top level that is not an object.
  const json rejected[] = {
      {{"oraSera", "24:00"}},
      {{"oraSera", "12:60"}},
      {{"oraSera", "12"}},
      {{"oraSera", "1:2:3"}},
      {{"oraSera", ":30"}},
      {{"oraSera", "-0:30"}},
      {{"oraSera", "1a:30"}},
      {{"oraSera", " 9:30"}},
      {{"oraSera", "+:30"}},
      {{"oraSera", "99999999999999999999:00"}},
      {{"oraSera", 1110}},
      {{"motore", "gpt"}},
      {{"motore", "Apple"}},
      {{"avvisi", "Trelvo"}},
      {{"avvisi", "tutti"}},
      {{"avvisi", 1}},
      {{"minuti", "5"}},
      {{"minuti", 2.5}},
      {{"minuti", true}},
      {{"minuti", nullptr}},
      {{"sera", 0}},
      {{"mattino", "true"}},
      {{"vip", "Anna"}},
      {{"vip", {"Anna", 3}}},
      {{"stelleNascoste", {{{"id", "github"}}}}},
      {{"vista", 12}},
      {{"firma", nullptr}},
      {{"versione", "9.9"}, {"apple", false}, {"claudeCode", true}, {"minHours", 5}},
      {{"ignota", 1}},
      json::array({{"oraSera", "18:30"}}),
      json("oraSera"),
  };
  const Settings original = unusual();
  for (const json& object : rejected) {
    SCOPED_TRACE(object.dump());
    Settings s = original;
    applySettingsJSON(s, object);
    EXPECT_EQ(s, original);
  }
}

// Every row the scene sees comes back from the scene's object unchanged, whatever its form.
TEST(SettingsJSON, EachRowComesBackFromTheScene) {
  // For each keyed row alone, one field is moved off its default, sent, and taken back into fresh
  // defaults.
  for (const SettingRow& row : kSettingRows) {
    if (row.scene == nullptr) continue;
    SCOPED_TRACE(row.scene);
    Settings sent;
    std::visit(
        [&](auto member) {
          auto& field = sent.*member;
          using Field = std::remove_reference_t<decltype(field)>;
          if constexpr (std::is_same_v<Field, bool>) {
            field = !field;
          } else if constexpr (std::is_same_v<Field, int>) {
            // high - 1 lies inside the row's bounds, so clamping leaves it alone; unbounded ints
            // get a fixed value.
            field = row.high > row.low ? row.high - 1 : 601;
          } else if constexpr (std::is_same_v<Field, double>) {
            field = 2.5;
          } else if constexpr (std::is_same_v<Field, std::string>) {
            // The last listed choice passes the choice check; free rows get a non-ASCII text.
            field = row.choices.empty() ? "«altro»" : std::string(row.choices.back());
          } else if constexpr (std::is_same_v<Field, std::vector<std::string>>) {
            field = {"uno", "due"};
          } else {
            // Any alternative left over must accept an AlertTarget, or this line would not
            // compile.
            field = AlertTarget::kTrelvo;
          }
        },
        row.field);
    // Ensures the chosen value differs from the default; otherwise the round trip would pass even
    // if the row were never read.
    ASSERT_NE(sent, Settings());
    Settings taken;
    applySettingsJSON(taken, settingsJSON(sent, kFacts));
    // Equality over the whole Settings also catches a key that writes into another field.
    EXPECT_EQ(taken, sent);
  }
}

}  // namespace
}  // namespace zirta
