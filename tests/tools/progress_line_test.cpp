/*
 * Checks that ProgressLine draws nothing before half a second, redraws no sooner than half a
 * second after its last drawing, and clears on finish only what it drew. Each drawing opens with a
 * carriage return and an erase-line escape, so it overwrites the last.
 */
#include "tools/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace std::chrono_literals;
using vsthostcli::ProgressLine;

TEST(ProgressLine, ShowsOnlyOnLongRendersAtMostTwiceASecond) {
  std::ostringstream out;
  const ProgressLine::Clock::time_point start{};
  ProgressLine line(out, 96000, 48000.0, start);

  line.update(4800, start + 100ms);
  EXPECT_EQ(out.str(), "") << "a render still within its first half second shows nothing";

  line.update(48000, start + 500ms);
  // 48000 of 96000 frames is 50%, and at 48000 Hz that is 1.0 of 2.0 s.
  EXPECT_EQ(out.str(), "\r\x1b[Krendering: 50% (1.0 of 2.0 s)");

  line.update(72000, start + 900ms);
  EXPECT_EQ(out.str(), "\r\x1b[Krendering: 50% (1.0 of 2.0 s)") << "too soon after the last one";

  line.update(96000, start + 1000ms);
  line.finish();
  EXPECT_EQ(out.str(),
            "\r\x1b[Krendering: 50% (1.0 of 2.0 s)"
            "\r\x1b[Krendering: 100% (2.0 of 2.0 s)"
            "\r\x1b[K");
}

TEST(ProgressLine, UnknownLengthShowsTimeDoneAndShortRendersLeaveNoTrace) {
  std::ostringstream out;
  const ProgressLine::Clock::time_point start{};
  ProgressLine unknown(out, 0, 44100.0, start);
  // A total of 0 gives no percentage: 88200 frames at 44100 Hz print as 2.0 s.
  unknown.update(88200, start + 2s);
  EXPECT_EQ(out.str(), "\r\x1b[Krendering: 2.0 s");

  std::ostringstream quiet;
  ProgressLine brief(quiet, 100, 44100.0, start);
  brief.update(100, start + 10ms);
  brief.finish();
  EXPECT_EQ(quiet.str(), "");
}

}  // namespace
