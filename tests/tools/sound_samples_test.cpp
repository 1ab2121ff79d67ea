// sound-samples, which pads and compares the renders of the Ardour check: the samples pass through
// unchanged, overs and the smallest values included, and a difference of one unit in the last
// place is found and printed in full.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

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

}  // namespace
