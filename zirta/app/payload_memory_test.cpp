/*
 * Checks the encoded payload against zirtaCacheFrom as the reference. For each shape of file, at()
 * must give compactJSON of zirtaCacheFrom at the same time and signature, or nothing when that
 * gives nothing. The signature callback may run at most once, and only for a file at least
 * kPayloadTrustedAge old. A second test writes, rewrites, spoils and removes the cache file in a
 * fixture home and checks that PayloadMemory follows each change.
 */
#include "zirta/app/payload_memory.h"

#include <gtest/gtest.h>

#include "testing/fixture_home.h"
#include "zirta/app/scan_payload.h"
#include "zirta/core/json_text.h"
#include "zirta/platform/files.h"

namespace zirta {
namespace {

using nlohmann::json;

constexpr double kNow = 1797273060;  // Monday 14 December 2026, 18:31 UTC
constexpr double kMinute = 60;

// A zirta.json written `ago` seconds before kNow under the signature "vecchia".
std::string payloadFile(double ago, const json& elenco) {
  // The "zeta" object carries its own ore and eta, which stay whole because only the entries of
  // elenco are cut.
  return compactJSON({{"elenco", elenco},
                      {"chiuse", 1},
                      {"problemi", json::array({"WhatsApp: manca"})},
                      {"salvata", kNow - ago},
                      {"firma", "vecchia"},
                      {"zeta", {{"ore", 1}, {"eta", "x"}}}});
}

// The quote, newline and emoji check that the key-by-key text escapes exactly as compactJSON does.
const json kAnna = {{"chi", "Anna \"Nina\" Rossi"},
                    {"testo", "Ci vediamo\ndomani? 😊"},
                    {"ore", 2.25},
                    {"eta", "2 h"},
                    {"key", "messaggi|+39"},
                    {"tenuto", false}};

// The encoded answer is the text of the payload the file reads as, byte for byte, at every age,
// signature and shape of the file; and the signature is asked for only when the age needs it.
TEST(EncodedPayload, IsThePayloadsCompactTextAtAnyTime) {
  struct Case {
    const char* name;
    std::string text;
    std::string signature;
  } cases[] = {
      {"young, one entry", payloadFile(10 * kMinute, json::array({kAnna})), "nuova"},
      {"old, same signature", payloadFile(20 * kMinute, json::array({kAnna, kAnna})), "vecchia"},
      {"old, stale signature", payloadFile(20 * kMinute, json::array({kAnna})), "nuova"},
      {"written a minute from now", payloadFile(-kMinute, json::array({kAnna})), "vecchia"},
      {"no entries", payloadFile(60, json::array()), "vecchia"},
      {"entries without ore or eta", payloadFile(60, json::array({json::object(), {{"a", 1}}})),
       "vecchia"},
      {"ore a text", payloadFile(90 * kMinute, json::array({{{"ore", "2"}}})), "vecchia"},
      {"ore huge", payloadFile(60, json::array({{{"ore", 1e300}}})), "vecchia"},
      {"elenco holding a number", payloadFile(60, json::array({kAnna, 3})), "vecchia"},
      {"elenco an object", payloadFile(60, kAnna), "vecchia"},
      {"no elenco", R"({"salvata": 1797273000, "chiuse": 2})", ""},
      {"old, no signature", R"({"salvata": 1797271860})", ""},
      {"salvata a text", R"({"salvata": "1797273000"})", ""},
      {"not an object", "[1797273000]", ""},
      {"cut short", payloadFile(60, json::array({kAnna})).substr(0, 40), "vecchia"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> expected;
    // When the reference gives nothing, from or at must give nothing too, or the comparison fails.
    if (auto payload = zirtaCacheFrom(c.text, kNow, c.signature)) expected = compactJSON(*payload);
    auto encoded = EncodedPayload::from(c.text);
    int asked = 0;
    std::optional<std::string> answered;
    if (encoded) {
      answered = encoded->at(kNow, [&] {
        ++asked;
        return c.signature;
      });
    }
    EXPECT_EQ(answered, expected);
    auto file = parseJSON(c.text);
    // The age is judged from the raw file's own salvata, so text that does not parse or has no
    // numeric salvata must never ask.
    const bool old = file && file->is_object() && file->contains("salvata") &&
                     (*file)["salvata"].is_number() &&
                     kNow - (*file)["salvata"].get<double>() >= kPayloadTrustedAge;
    // At most one call: at() may refuse before asking, but it never asks twice or for a young
    // file.
    EXPECT_LE(asked, old ? 1 : 0);
  }
}

TEST(PayloadMemory, FollowsTheCacheFileAsItIsRewrittenOrRemoved) {
  testing::FixtureHome home;
  PayloadMemory memory;
  const auto path = zirtaCachePath(home.path());
  std::filesystem::create_directories(path.parent_path());
  // No file yet: stat fails, so the memory answers nothing.
  EXPECT_FALSE(memory.answer(home.path(), kNow));

  const auto expected = [&](const std::string& text) {
    return compactJSON(*zirtaCacheFrom(text, kNow, ""));
  };
  const std::string first = payloadFile(60, json::array({kAnna}));
  platform::writeFileAtomically(path, first, 0644, false);
  EXPECT_EQ(memory.answer(home.path(), kNow), expected(first));
  // The same file answers later with its hours advanced.
  EXPECT_EQ(memory.answer(home.path(), kNow + 120),
            compactJSON(*zirtaCacheFrom(first, kNow + 120, "")));

  json other = kAnna;
  other["chi"] = "Bruno";
  const std::string second = payloadFile(30, json::array({other}));
  // A different chi value changes the file's size, so the identity changes and the memory reads it
  // again.
  platform::writeFileAtomically(path, second, 0644, false);
  EXPECT_EQ(memory.answer(home.path(), kNow), expected(second));

  // A salvata given as text reads as no cache: the memory keeps this identity with a null payload
  // and answers nothing.
  platform::writeFileAtomically(path, R"({"salvata": "ieri"})", 0644, false);
  EXPECT_FALSE(memory.answer(home.path(), kNow));
  // Writing the first text again changes the identity once more, so the remembered null is
  // dropped.
  platform::writeFileAtomically(path, first, 0644, false);
  EXPECT_EQ(memory.answer(home.path(), kNow), expected(first));
  // Once the file is removed, stat fails before the lock, so the payload held in memory is never
  // used.
  std::filesystem::remove(path);
  EXPECT_FALSE(memory.answer(home.path(), kNow));
}

}  // namespace
}  // namespace zirta
