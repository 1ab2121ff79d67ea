// A progress line for long renders on a terminal, rewritten in place at most twice a second. A
// render that ends within the first half second never shows one.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

namespace vsthostcli {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(500);

  // totalFrames 0 when the length is not known.
  ProgressLine(std::ostream& out, std::int64_t totalFrames, double sampleRate, Clock::time_point start) noexcept;

  void update(std::int64_t doneFrames, Clock::time_point now);
  // Clears the line, if one was shown, so that what follows starts on a clean line.
  void finish();

 private:
  std::ostream& out;
  std::int64_t totalFrames;
  double sampleRate;
  Clock::time_point nextShow;
  bool shown = false;
};

}  // namespace vsthostcli
