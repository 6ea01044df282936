/*
 * Turns waiting debts into cached readings. fillModelCache drops debts already read or recently
 * failed with the chosen engine, takes the reading lock without waiting, and passes the rest to
 * readWithClaude or readOnDevice. Both walk the debts in order against a deadline from after(),
 * cut the message to a grapheme limit, and parse the answer through objectIn and one of the two
 * reading parsers. For each message they store either a Reading or a failure time in the
 * ReadingCache and report progress.
 */
#include "zirta/agent/reading_engines.h"

#include "zirta/agent/engines.h"
#include "zirta/agent/reply_drafting.h"
#include "zirta/agent/texts.h"
#include "zirta/core/json_text.h"
#include "zirta/core/unicode.h"
#include "zirta/platform/file_lock.h"
#include "zirta/platform/local_model.h"
#include "zirta/platform/preferences.h"

namespace zirta {

namespace texts = agent_texts;

namespace {

using Clock = std::chrono::steady_clock;

// Both limits count graphemes, through firstGraphemes. A 2100-grapheme message sent to claude
// keeps its first 2000, and the on-device prompt keeps 1200, without splitting a multi-byte
// character.
constexpr size_t kClaudeTextLimit = 2000;
constexpr size_t kDeviceTextLimit = 1200;

double secondsUntil(Clock::time_point moment) {
  return std::chrono::duration<double>(moment - Clock::now()).count();
}

Clock::time_point after(double seconds) {
  // A huge budget must not overflow the clock.
  seconds = std::min(seconds, 1e9);
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The JSON object spanning from the first "{" to the last "}" of a model's answer.
std::optional<json> objectIn(std::string_view answer) {
  size_t open = answer.find('{');
  size_t close = answer.rfind('}');
  // "} prima di {" gives close < open and so nothing. Two objects, as in "{a} e poi {b}", make one
  // span that then fails to parse.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  auto parsed = parseJSON(answer.substr(open, close - open + 1));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

void report(const ReadingOptions& options, size_t done, size_t total, Clock::time_point deadline) {
  // An empty progress function means nobody is told.
  if (options.progress) options.progress(ReadingProgress{done, total, deadline});
}

std::string claudePrompt(const Debt& debt) {
  return fill(texts::kMessageFrom, {debt.who, debt.channel}) + " " +
         firstGraphemes(debt.text, kClaudeTextLimit) + texts::kClaudeAnswerFormat;
}

void readWithClaude(const std::vector<const Debt*>& debts, double budget, const Settings& settings,
                    const std::filesystem::path& home, const ReadingOptions& options,
                    ReadingRound& round) {
  const auto deadline = after(budget);
  ReadingCache& cache = ReadingCache::of(home);
  std::vector<const Debt*> batch;
  for (const Debt* debt : debts) {
    if (batch.size() == kClaudeReadingsPerCall) break;
    // The batch holds at most kClaudeReadingsPerCall uncached debts, taken in order. Of eight
    // unread debts the first six are tried and the last two wait for a later call.
    if (!cache.find(debt->key())) batch.push_back(debt);
  }
  // The first report carries the batch size as the total that every later report counts toward.
  report(options, 0, batch.size(), deadline);
  size_t done = 0;
  for (const Debt* debt : batch) {
    // Once the deadline passes, the remaining debts are skipped, not recorded as failed, so a
    // later call tries them. Only the start of a run is checked, so a run begun just before the
    // deadline may still take up to kClaudeTimeout.
    if (Clock::now() >= deadline) continue;
    std::string key = debt->key();
    // The system prompt is the channel's reply instructions followed by kJsonOnly.
    auto answer = runClaude(replyInstructions(debt->channel, settings) + texts::kJsonOnly,
                            claudePrompt(*debt), kClaudeTimeout, home);
    std::optional<Reading> reading = answer ? readingFromClaudeAnswer(*answer) : std::nullopt;
    if (reading) {
      cache.record(key, *reading);
      ++round.read;
    } else {
      // The failure is stored under the engine and the message key with the current time.
      // fillModelCache compares that time with kReadingRetryAfter.
      cache.markFailed(kEngineClaude, key, nowSeconds());
      ++round.failed;
    }
    report(options, ++done, batch.size(), deadline);
  }
}

// The on-device engine runs on the calling thread: every answer is bounded by the budget plus
// the grace, so the caller is never held longer than that and nothing outlives the call (or
// the reading lock). An answer cut off at that bound counts as a failed attempt.
void readOnDevice(const std::vector<const Debt*>& debts, double budget,
                  const std::filesystem::path& home, const ReadingOptions& options,
                  ReadingRound& round) {
  platform::Preferences store(home);
  // When no model server answers, the function returns before any progress report or record, so
  // the debts stay open and carry no failure.
  if (!modelAvailable(store)) return;
  const auto server = platform::LocalModelServer::fromPreferences(store);
  const auto deadline = after(budget);
  // There are two bounds. The deadline stops new messages, and hardStop, later by
  // options.onDeviceGrace, caps each request. Example: a budget of 0.3 and a grace of 0.5 put
  // hardStop 0.8 s out, and each request gets what remains of it as its timeout.
  const auto hardStop = after(budget + options.onDeviceGrace);
  const platform::JsonSchemaFormat format{"ModelReading", modelReadingSchema()};
  ReadingCache& cache = ReadingCache::of(home);
  report(options, 0, debts.size(), deadline);
  size_t done = 0;
  for (const Debt* debt : debts) {
    if (Clock::now() >= deadline) break;
    std::string instructions = fill(texts::kDeviceReadingInstructions, {debt->who, debt->channel});
    std::string prompt = fill(texts::kDeviceReadingMessage, {debt->who}) +
                         firstGraphemes(debt->text, kDeviceTextLimit);
    auto answer =
        platform::chatCompletion(server, instructions, prompt, format, secondsUntil(hardStop));
    // A failed request, a refusal and an answer without the four typed properties all end as a
    // failure.
    std::optional<Reading> reading = answer ? readingFromModelAnswer(*answer) : std::nullopt;
    std::string key = debt->key();
    if (reading) {
      cache.record(key, *reading);
      ++round.read;
    } else {
      cache.markFailed(kEngineApple, key, nowSeconds());
      ++round.failed;
    }
    report(options, ++done, debts.size(), deadline);
  }
}

}  // namespace

std::optional<Reading> readingFromModelAnswer(const std::string& answer) {
  auto parsed = objectIn(answer);
  if (!parsed) return std::nullopt;
  const json& v = *parsed;
  // is() needs the key to be present with exactly that JSON type, so the string "true" does not
  // pass as a boolean.
  auto is = [&](const char* key, json::value_t type) {
    auto it = v.find(key);
    return it != v.end() && it->type() == type;
  };
  // All four properties must pass, matching the schema's required list. One miss rejects the whole
  // answer.
  if (!is("chiedeRisposta", json::value_t::boolean) || !is("urgente", json::value_t::boolean) ||
      !is("cosaChiede", json::value_t::string) || !is("bozza", json::value_t::string)) {
    return std::nullopt;
  }
  return Reading{v["chiedeRisposta"].get<bool>(), v["urgente"].get<bool>(),
                 std::string(trimWhiteSpace(v["cosaChiede"].get<std::string>())),
                 std::string(trimWhiteSpace(v["bozza"].get<std::string>()))};
}

std::optional<Reading> readingFromClaudeAnswer(const std::string& answer) {
  auto parsed = objectIn(answer);
  if (!parsed) return std::nullopt;
  const json& v = *parsed;
  // Unlike the on-device parser, a missing or wrongly typed key falls back to a default instead of
  // rejecting the answer. So "{}" gives a reading that asks for a reply, is not urgent and has
  // empty texts.
  auto boolean = [&](const char* key, bool otherwise) {
    auto it = v.find(key);
    return it != v.end() && it->is_boolean() ? it->get<bool>() : otherwise;
  };
  auto text = [&](const char* key) {
    auto it = v.find(key);
    return it != v.end() && it->is_string() ? std::string(trimWhiteSpace(it->get<std::string>()))
                                            : std::string();
  };
  return Reading{boolean("chiede", true), boolean("urgente", false), text("cosa"), text("bozza")};
}

nlohmann::ordered_json modelReadingSchema() {
  nlohmann::ordered_json properties = nlohmann::ordered_json::object();
  nlohmann::ordered_json required = nlohmann::ordered_json::array();
  // ordered_json keeps the properties in the order of kModelReadingProperties, and required lists
  // the names in that same order.
  for (const auto& p : texts::kModelReadingProperties) {
    properties[p.name] = {{"type", p.type}, {"description", p.description}};
    required.push_back(p.name);
  }
  return {{"type", "object"},
          {"properties", properties},
          {"required", required},
          {"additionalProperties", false}};
}

ReadingRound fillModelCache(const std::vector<Debt>& debts, double budgetSeconds,
                            const Settings& settings, const std::filesystem::path& home,
                            const ReadingOptions& options) {
  ReadingCache& cache = ReadingCache::of(home);
  const std::map<std::string, double> failed = cache.failures();
  ReadingRound round;
  // The engine is fixed once per call and is also part of each failure key, so a failure under the
  // other engine does not hold a debt back.
  round.engine = chosenEngine(settings, home);
  const double now = nowSeconds();

  std::vector<const Debt*> toRead;
  for (const Debt& debt : debts) {
    std::string key = debt.key();
    if (cache.find(key)) continue;
    auto failure = failed.find(round.engine + "|" + key);
    // Example: a failure 5 hours old (18000 s) is under 21600 and skipped, while one 7 hours old
    // (25200 s) is tried again.
    if (failure != failed.end() && now - failure->second < kReadingRetryAfter) continue;
    toRead.push_back(&debt);
  }
  // Returning before the lock means a call with nothing to read never reports busy, never reports
  // progress and never starts an engine.
  if (toRead.empty()) return round;

  // Readers of other processes are serialised; a second one returns at once.
  platform::FileLock lock(platform::orleaFolder(home) / "letture.lock",
                          platform::FileLock::Wait::kNoWait);
  // With kNoWait, a lock held elsewhere makes the call return busy at once, with read and failed
  // left at zero.
  if (!lock.held()) {
    round.busy = true;
    return round;
  }
  if (round.engine == kEngineClaude) {
    readWithClaude(toRead, budgetSeconds, settings, home, options, round);
  } else {
    readOnDevice(toRead, budgetSeconds, home, options, round);
  }
  return round;
}

}  // namespace zirta
