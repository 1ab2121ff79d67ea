// sound-samples, which pads and compares the renders of the Ardour check: the samples pass through
// unchanged, overs and the smallest values included, and a difference of one unit in the last
// place is found and printed in full.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/spawned_tool.h"
#include "tests/support/temp_settings.h"
#include "tests/tools/cli_run.h"
#include "tools/command_line.h"

namespace {

using toolstest::quoted;

testsupport::CliRun soundSamples(const std::string& arguments) {
  return testsupport::runShell(toolstest::shellQuoted(EMBERLINE_SOUND_SAMPLES) + " " + arguments);
}

TEST(SoundSamples, PaddingKeepsEverySampleAndTheComparisonSeesTheLastBit) {
  const testsupport::TempDir dir;
  const auto original = dir.path() / "original.wav";
  const auto padded = dir.path() / "padded.wav";
  const auto changed = dir.path() / "changed.wav";
  // Values an integer or six-decimal round trip would change or could not tell apart.
  const std::vector<float> samples{1e-9f, -3e-10f, 0.3f, -0.7f, 1.5f, -2.25f, 1e-6f, 0.1f};
  ASSERT_TRUE(toolstest::writeSound(original, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, samples));

  const testsupport::CliRun pad = soundSamples("pad " + quoted(original) + " " + quoted(padded) + " --frames 5");
  ASSERT_EQ(pad.exitCode, 0) << pad.output;
  const toolstest::SoundData written = toolstest::readSound(padded);
  std::vector<float> expected(10, 0.0f);
  expected.insert(expected.end(), samples.begin(), samples.end());
  EXPECT_EQ(written.samples, expected);

  const testsupport::CliRun same = soundSamples("compare " + quoted(padded) + " " + quoted(original) + " --skip-a 5");
  EXPECT_EQ(same.exitCode, 0) << same.output;
  EXPECT_TRUE(toolstest::contains(same.output, "samples that differ: 0\nlargest difference: 0\n")) << same.output;

  std::vector<float> other = samples;
  other[6] = std::nextafter(other[6], 1.0f);
  ASSERT_TRUE(toolstest::writeSound(changed, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, other));
  const testsupport::CliRun differ = soundSamples("compare " + quoted(padded) + " " + quoted(changed) + " --skip-a 5");
  EXPECT_EQ(differ.exitCode, 1) << differ.output;
  const double difference = static_cast<double>(other[6]) - static_cast<double>(samples[6]);
  EXPECT_TRUE(toolstest::contains(differ.output, "samples that differ: 1\nlargest difference: " +
                                                     vsthostcli::formatNumber(difference) + " (frame 3, channel 1)"))
      << differ.output;
}

// A count of frames no file of the format can hold is refused before anything is written, rather
// than written until the disk is full.
TEST(SoundSamples, PaddingRefusesMoreFramesThanTheOutputFormatHolds) {
  const testsupport::TempDir dir;
  const auto original = dir.path() / "original.wav";
  ASSERT_TRUE(toolstest::writeSound(original, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, std::vector<float>(16, 0.5f)));
  struct Case {
    std::string output;
    std::string frames;
    std::string limit;  // the most frames the format holds with two channels
  };
  const Case cases[] = {
      // Four bytes of 32-bit float, two channels, and a size in 32 bits.
      {"padded.wav", "99999999999", "536870783"},
      {"padded.wav", "536870776", "536870783"},
      {"padded.aiff", "99999999999", "536870783"},
      {"padded.au", "99999999999", "536870783"},
      // 36 bits of sample count.
      {"padded.flac", "68719476730", "68719476735"},
      // A size in 64 bits: the count itself runs out.
      {"padded.w64", "9223372036854775807", "1152921504606846975"},
      {"padded.ogg", "9223372036854775800", "9223372036854775807"},
  };
  for (const Case& c : cases) {
    const auto padded = dir.path() / c.output;
    const std::string what = c.output + " --frames " + c.frames;
    const testsupport::CliRun pad =
        soundSamples("pad " + quoted(original) + " " + quoted(padded) + " --frames " + c.frames);
    EXPECT_EQ(pad.exitCode, 2) << what << '\n' << pad.output;
    EXPECT_TRUE(toolstest::contains(pad.output, "--frames " + c.frames + " and the 8 frames of " + original.string()))
        << what << '\n'
        << pad.output;
    EXPECT_TRUE(toolstest::contains(pad.output, "at most " + c.limit + " frames")) << what << '\n' << pad.output;
    EXPECT_FALSE(std::filesystem::exists(padded)) << what;
    EXPECT_TRUE(testsupport::partialFilesOf(padded).empty()) << what;
  }
}

// Formats that count in 64 bits hold far more than any disk: a count whose output would not fit the
// space free where it goes is refused up front, rather than written until the disk is full. The
// count asks for twice the free space, so that other writers on the disk cannot make it fit; the
// file size limit stops a tool that writes regardless long before the disk is touched.
TEST(SoundSamples, PaddingRefusesMoreThanTheFreeSpaceHolds) {
  const testsupport::TempDir dir;
  const auto original = dir.path() / "original.wav";
  ASSERT_TRUE(toolstest::writeSound(original, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, std::vector<float>(16, 0.5f)));
  std::error_code failure;
  const std::filesystem::space_info space = std::filesystem::space(dir.path(), failure);
  ASSERT_FALSE(failure) << failure.message();
  // Two channels of 32-bit float: 8 bytes a frame.
  const std::string frames = vsthostcli::formatNumber(space.available / 4);
  for (const char* name : {"padded.w64", "padded.rf64", "padded.caf"}) {
    const auto padded = dir.path() / name;
    const testsupport::CliRun pad =
        testsupport::runShell("ulimit -f 2048; " + toolstest::shellQuoted(EMBERLINE_SOUND_SAMPLES) + " pad " +
                              quoted(original) + " " + quoted(padded) + " --frames " + frames);
    EXPECT_EQ(pad.exitCode, 2) << name << '\n' << pad.output;
    EXPECT_TRUE(toolstest::contains(pad.output, "--frames " + frames + " and the 8 frames of " + original.string()))
        << name << '\n'
        << pad.output;
    EXPECT_TRUE(toolstest::contains(pad.output, " bytes free on the file system of ")) << name << '\n' << pad.output;
    EXPECT_FALSE(std::filesystem::exists(padded)) << name;
    EXPECT_TRUE(testsupport::partialFilesOf(padded).empty()) << name;
  }
}

}  // namespace
