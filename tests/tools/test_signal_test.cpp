#include "tools/test_signal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>

#include "tests/support/spawned_tool.h"
#include "tests/support/temp_settings.h"
#include "tests/tools/cli_run.h"
#include "tools/levels.h"

namespace {

using namespace toolstest;

constexpr float kMinusOneDb = 0.8912509f;

float peakOf(const std::vector<float>& channel) {
  float peak = 0.0f;
  for (const float x : channel) peak = std::max(peak, std::fabs(x));
  return peak;
}

TEST(TestSignal, SameBytesOnEveryRun) {
  const testsupport::TempDir dir;
  const auto first = dir.path() / "first.wav";
  const auto second = dir.path() / "second.wav";
  const CliRun run = runCli("make-test-signal " + quoted(first));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(runCli("make-test-signal " + quoted(second)).exitCode, 0);
  EXPECT_EQ(fileBytes(first), fileBytes(second));
  // The bytes the default input has always had, so that renders of it stay comparable.
  EXPECT_TRUE(contains(testsupport::runShell("sha256sum " + quoted(first)).output,
                       "5992a030a78bc93bca96eaa663444250db70c55bc13e58c56075252f43898d24"));

  const SoundData sound = readSound(first);
  EXPECT_EQ(sound.sampleRate, 48000);
  EXPECT_EQ(sound.channels, 2);
  EXPECT_EQ(sound.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  EXPECT_EQ(sound.frames(), 8u * 48000u);
  EXPECT_TRUE(contains(run.output, "test signal L: peak -0.20 dBFS")) << run.output;
}

// The signal is written as it is made: a long one takes no more memory than a short one. Each is
// stopped in the middle of its writing, when all of the signal made in memory would be there.
TEST(TestSignal, ALongSignalTakesNoMoreMemoryThanAShortOne) {
  const testsupport::TempDir dir;
  // AU, since libsndfile writes WAV only where it can seek.
  const std::filesystem::path out = dir.path() / "signal.au";
  const auto peakKilobytes = [&out](const char* seconds) {
    const testsupport::InterruptedWrite run = testsupport::interruptWhileWriting(
        {EMBERLINE_VST_HOST_CLI, "make-test-signal", out.string(), "--rate", "8000", "--seconds", seconds}, out,
        SIGTERM);
    EXPECT_TRUE(run.wrote) << seconds;
    return run.peakKilobytes;
  };
  // Both have far more to write than they have written when they are stopped.
  const long shortPeak = peakKilobytes("60");
  const long longPeak = peakKilobytes("1200");
  // 1200 s at 8 kHz held whole, as the mix, the signal and the interleaved frames, would take 300 MB more.
  EXPECT_LT(longPeak - shortPeak, 4 * 1024) << shortPeak << " KB for 60 s, " << longPeak << " KB for 1200 s";
}

// A lossy codec does not give back the samples it was given: the file decoded peaks elsewhere than
// the signal's -0.2 dBFS, and the levels told must be those of the file, as render tells them.
TEST(TestSignal, ALossyFileTellsTheLevelsOfWhatItDecodesTo) {
  const testsupport::TempDir dir;
  for (const char* name : {"signal.ogg", "signal.opus", "signal.mp3"}) {
    const auto out = dir.path() / name;
    const CliRun run = runCli("make-test-signal " + quoted(out) + " --seconds 1");
    ASSERT_EQ(run.exitCode, 0) << name << '\n' << run.output;
    const SoundData decoded = readSound(out);
    ASSERT_EQ(decoded.channels, 2) << name;
    constexpr const char* kLabels[] = {"L", "R"};
    for (std::size_t channel = 0; channel < 2; ++channel) {
      vsthostcli::LevelMeter meter;
      for (std::size_t i = 0; i < decoded.frames(); ++i)
        meter.add(std::span<const float>(&decoded.samples[i * 2 + channel], 1));
      const std::string line =
          std::string("test signal ") + kLabels[channel] + ": " + vsthostcli::describeLevels(meter) + "\n";
      EXPECT_TRUE(contains(run.output, line)) << name << ": " << line << run.output;
    }
  }
}

TEST(TestSignal, PeaksJustBelowFullScaleAndSidesDiffer) {
  struct Case {
    int rate;
    double seconds;
  };
  const Case cases[] = {{48000, 8.0}, {44100, 2.5}, {96000, 1.0}, {22050, 3.0}};
  for (const Case& c : cases) {
    const vsthostcli::StereoSignal signal = vsthostcli::makeTestSignal(c.rate, c.seconds);
    const auto frames = static_cast<std::size_t>(std::llround(c.rate * c.seconds));
    ASSERT_EQ(signal[0].size(), frames) << c.rate;
    ASSERT_EQ(signal[1].size(), frames) << c.rate;
    const float peak = std::max(peakOf(signal[0]), peakOf(signal[1]));
    EXPECT_LE(peak, 1.0f) << c.rate;
    EXPECT_GT(peak, kMinusOneDb) << c.rate;
    EXPECT_GT(peakOf(signal[0]), 0.5f) << c.rate;
    EXPECT_GT(peakOf(signal[1]), 0.5f) << c.rate;
    EXPECT_NE(signal[0], signal[1]) << c.rate;
    EXPECT_TRUE(std::all_of(signal[0].begin(), signal[0].end(), [](float x) { return std::isfinite(x); }));
    EXPECT_EQ(vsthostcli::makeTestSignal(c.rate, c.seconds), signal) << c.rate;
  }
}

TEST(TestSignal, TransientsRiseAboveMinusOneDbMoreThanOnce) {
  const vsthostcli::StereoSignal signal = vsthostcli::makeTestSignal(48000, 8.0);
  // Counted per beat, so that one hit counts once.
  int loudBeats = 0;
  for (std::size_t start = 0; start < signal[0].size(); start += 24000) {
    const auto end = std::min(signal[0].size(), start + 24000);
    float peak = 0.0f;
    for (const auto& channel : signal)
      for (std::size_t i = start; i < end; ++i) peak = std::max(peak, std::fabs(channel[i]));
    if (peak > kMinusOneDb) ++loudBeats;
  }
  EXPECT_GE(loudBeats, 2);
}

TEST(TestSignal, RefusesLengthsAndRatesItCannotMake) {
  const testsupport::TempDir dir;
  const std::string out = quoted(dir.path() / "signal.wav");
  // With the extension of a sound file, so that only its being a folder is wrong.
  const std::filesystem::path folder = dir.path() / "folder.wav";
  std::filesystem::create_directory(folder);
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"", "expected one output file"},
      {out + " --seconds 0", "--seconds wants a length above 0"},
      {out + " --seconds -2", "--seconds wants a length above 0"},
      {out + " --seconds 1,5", "--seconds wants a length above 0"},
      {out + " --seconds 0.00000001", "shorter than one sample"},
      {out + " --rate 1000", "--rate wants a whole number of Hz from 8000"},
      {out + " --rate 44100.5", "--rate wants a whole number"},
      {quoted(dir.path() / "signal.wav.txt"), "does not tell a sound format libsndfile writes"},
      {quoted(folder), folder.string() + " is a folder; make-test-signal wants the name of the file"},
  };
  for (const Case& c : cases) {
    const CliRun run = runCli("make-test-signal " + c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, c.message)) << c.arguments << "\n" << run.output;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "signal.wav"));
  const CliRun unwritable = runCli("make-test-signal " + quoted(dir.path() / "missing" / "signal.wav"));
  EXPECT_EQ(unwritable.exitCode, 1) << unwritable.output;
  EXPECT_TRUE(contains(unwritable.output, "cannot write")) << unwritable.output;
}

}  // namespace
