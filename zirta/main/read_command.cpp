#include "zirta/main/read_command.h"

#include <cmath>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "zirta/agent/reading_engines.h"
#include "zirta/core/settings.h"
#include "zirta/core/unicode.h"
#include "zirta/main/texts.h"
#include "zirta/platform/home.h"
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

int readCommand(std::ostream& out, const std::filesystem::path& home, std::ostream* progress) {
  const Settings settings = Settings::current(platform::Preferences(home));
  Scan before = scan(settings, ScanContext(home));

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

  printReadings(out, scan(settings, ScanContext(home)));
  return 0;
}

int readCommand(std::ostream& out) {
  return readCommand(out, platform::home(),
                     platform::standardErrorIsTerminal() ? &std::cerr : nullptr);
}

}  // namespace zirta
