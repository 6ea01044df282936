#include "zirta/main/read_command.h"

#include <cmath>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "zirta/agent/engines.h"
#include "zirta/agent/reading_engines.h"
#include "zirta/core/reading_cache.h"
#include "zirta/core/settings.h"
#include "zirta/core/unicode.h"
#include "zirta/main/texts.h"
#include "zirta/platform/home.h"
#include "zirta/platform/local_model.h"
#include "zirta/platform/preferences.h"
#include "zirta/platform/this_process.h"
#include "zirta/scan/scan.h"

namespace zirta {

namespace texts = command_texts;

namespace {

// One line on a terminal, redrawn in place at each message and every second, so that the
// seconds left keep counting down while a slow message is being read; erased when done.
class ProgressLine {
 public:
  explicit ProgressLine(std::ostream& err) : err_(err), ticker_([this] { tick(); }) {}

  ~ProgressLine() {
    {
      std::lock_guard guard(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    ticker_.join();
    if (width_ > 0) err_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
  }

  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void update(const ReadingProgress& progress) {
    std::lock_guard guard(mutex_);
    progress_ = progress;
    draw();
  }

 private:
  void tick() {
    std::unique_lock guard(mutex_);
    while (!stop_) {
      wake_.wait_for(guard, std::chrono::seconds(1));
      if (!stop_ && progress_) draw();
    }
  }

  // Callers hold mutex_.
  void draw() {
    double left =
        std::chrono::duration<double>(progress_->deadline - std::chrono::steady_clock::now())
            .count();
    std::string line = texts::kProgressReading + std::to_string(progress_->done) +
                       texts::kProgressOf + std::to_string(progress_->total);
    if (left > 0) {
      line += texts::kProgressLeft + std::to_string(static_cast<long>(std::ceil(left))) +
              texts::kProgressSeconds;
    } else {
      line += texts::kProgressOvertime;
    }
    // Characters, not bytes, decide how much of the old line is left to blank out.
    size_t width = 0;
    for (unsigned char c : line) width += (c & 0xC0) != 0x80;
    err_ << '\r' << line;
    if (width < width_) err_ << std::string(width_ - width, ' ');
    err_ << std::flush;
    width_ = std::max(width_, width);
  }

  std::ostream& err_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<ReadingProgress> progress_;
  size_t width_ = 0;
  bool stop_ = false;
  std::thread ticker_;  // last: starts once everything it uses is ready
};

}  // namespace

void printReadings(std::ostream& out, const Scan& scan) {
  for (const Debt& debt : scan.debts) {
    // Names and the model's answers are outside text: no control character reaches the terminal.
    out << debt.channel << " · " << terminalText(debt.who);
    if (!debt.urgent.empty()) out << fill(texts::kReadingWave, {terminalText(debt.urgent)});
    out << fill(texts::kReadingLine, {terminalText(debt.asksWhat), terminalText(debt.draft)})
        << "\n";
  }
}

namespace {

// The debts that still have neither a reading nor a recent failure with `engine`.
size_t leftToRead(const Scan& scan, const std::string& engine, const std::filesystem::path& home) {
  ReadingCache& cache = ReadingCache::of(home);
  const std::map<std::string, double> failed = cache.failures();
  const double now = nowSeconds();
  size_t left = 0;
  for (const Debt& debt : scan.debts) {
    const std::string key = debt.key();
    if (cache.find(key)) continue;
    auto failure = failed.find(engine + "|" + key);
    if (failure != failed.end() && now - failure->second < kReadingRetryAfter) continue;
    ++left;
  }
  return left;
}

// The one line saying that no engine can read now; empty when the chosen one can.
std::string noEngineLine(const std::string& engine, const platform::Preferences& store,
                         const std::filesystem::path& home) {
  if (engine == kEngineClaude) return claudeCodePath(home) ? "" : texts::kClaudeMissing;
  if (modelAvailable(store)) return "";
  // The on-device model is silent; Claude Code may be there, not chosen.
  const std::string base = terminalText(platform::LocalModelServer::fromPreferences(store).base);
  return fill(claudeCodePath(home) ? texts::kLocalModelSilent : texts::kNoEngineReady, {base});
}

}  // namespace

int readCommand(std::ostream& out, const std::filesystem::path& home, std::ostream* progress) {
  const platform::Preferences store(home);
  const Settings settings = Settings::current(store);
  Scan before = scan(settings, ScanContext(home));
  if (before.debts.empty()) return 0;
  const std::string engine = chosenEngine(settings, home);
  if (std::string line = noEngineLine(engine, store, home); !line.empty()) {
    out << line << "\n";
    return 0;
  }

  ReadingRound round;
  {
    std::optional<ProgressLine> line;
    ReadingOptions options;
    if (progress) {
      line.emplace(*progress);
      options.progress = [&line](const ReadingProgress& p) { line->update(p); };
    }
    round = fillModelCache(before.debts, kReadCommandBudget, settings, home, options);
  }
  if (round.busy && progress) *progress << texts::kReadingBusy << std::endl;

  const Scan after = scan(settings, ScanContext(home));
  printReadings(out, after);
  if (round.failed > 0) {
    out << fill(round.engine == kEngineClaude ? texts::kReadingFailedClaude
                                              : texts::kReadingFailedLocal,
                {std::to_string(round.failed)})
        << "\n";
  }
  if (size_t left = leftToRead(after, round.engine, home); left > 0) {
    out << fill(texts::kReadingLeft, {std::to_string(left)}) << "\n";
  }
  return 0;
}

int readCommand(std::ostream& out) {
  return readCommand(out, platform::home(),
                     platform::standardErrorIsTerminal() ? &std::cerr : nullptr);
}

}  // namespace zirta
