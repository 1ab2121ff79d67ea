/*
 * Prints a render progress line that overwrites itself: each text starts with a carriage return
 * and an erase-to-end-of-line escape. The constructor puts the first showing one interval after
 * start. update writes only once now reaches nextShow, then moves nextShow one interval ahead.
 * finish erases the line only if update ever wrote one.
 */
#include "tools/progress_line.h"

#include <string>

#include "tools/command_line.h"
#include "tools/levels.h"

namespace vsthostcli {

namespace {

// Back to the start of the line and erase it.
constexpr std::string_view kClearLine = "\r\x1b[K";

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, std::int64_t totalFrames, double sampleRate,
                           Clock::time_point start) noexcept
    : out(out), totalFrames(totalFrames), sampleRate(sampleRate), nextShow(start + kInterval) {}

void ProgressLine::update(std::int64_t doneFrames, Clock::time_point now) {
  if (now < nextShow) return;
  nextShow = now + kInterval;
  const std::string done = formatFixed(static_cast<double>(doneFrames) / sampleRate, 1);
  std::string text = "rendering: " + done + " s";
  if (totalFrames > 0) {
    // Whole percent, rounded down: 1234 of 5000 frames gives 24.
    const auto percent = doneFrames * 100 / totalFrames;
    text = "rendering: " + formatNumber(percent) + "% (" + done + " of " +
           formatFixed(static_cast<double>(totalFrames) / sampleRate, 1) + " s)";
  }
  out << kClearLine << text << std::flush;
  shown = true;
}

void ProgressLine::finish() {
  if (shown) out << kClearLine << std::flush;
  shown = false;
}

}  // namespace vsthostcli
