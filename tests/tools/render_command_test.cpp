// vst-host render through the test plug-in (a plain gain with a polarity switch, so every output
// sample is known) and through VOQ Emberline2 for what only a real plug-in has: factory programs
// kept in its chunk, and latency.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "platform/vsthost/vst_host.h"
#include "tests/support/spawned_tool.h"
#include "tests/support/temp_settings.h"
#include "tests/tools/cli_run.h"
#include "tools/factory_programs.h"
#include "tools/levels.h"
#include "tools/test_signal.h"

namespace {

using namespace toolstest;
namespace fs = std::filesystem;

// Each test gets its own temporary settings root and folder, both living as long as the test, so
// names such as in.wav and out.wav can be reused across tests and across cases.
class Render : public ::testing::Test {
 protected:
  fs::path file(const std::string& name) const { return dir.path() / name; }

  // Channel c is a sine of its own frequency under a slow ramp, so that channels, frames and
  // block edges cannot be mixed up unnoticed.
  fs::path writeInput(const std::string& name, int format, int rate, int channels, std::size_t frames) const {
    // Interleaved: frame i of channel c sits at i*channels + c. The sine's 0.6 plus the ramp's
    // ±0.15 keeps every sample within ±0.75, so integer formats hold it unclipped, while a gain of
    // 2 can take it past full scale.
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c)
        samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = static_cast<float>(
            0.6 * std::sin(0.05 * static_cast<double>((c + 1) * i)) + 0.3 * static_cast<double>(i) / frames - 0.15);
    const fs::path path = file(name);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions returning
    // void, and this one returns the path.
    EXPECT_TRUE(writeSound(path, format, rate, channels, samples)) << name;
    return path;
  }

  static CliRun render(std::string_view plugin, const fs::path& in, const fs::path& out, std::string_view extra = "") {
    // The plug-in path goes through shellQuoted and the files through quoted. Extra options follow
    // the output; an empty extra leaves only a trailing space.
    return runCli("render " + shellQuoted(plugin) + " " + quoted(in) + " " + quoted(out) + " " + std::string(extra));
  }

  testsupport::TempSettingsRoot settings;
  testsupport::TempDir dir;
};

TEST_F(Render, EveryCommonInputFormatComesOutAsFloatStereoOfTheSameLengthAndRate) {
  struct Case {
    int format;
    int channels;
    int rate;
  };
  // Each PCM width and float, in mono and in stereo, at rates from 22050 to 192000 Hz.
  const Case cases[] = {
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100}, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 96000}, {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 48000}, {SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 88200},
      {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 22050},  {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 192000},
  };
  for (const Case& c : cases) {
    const std::string what = "format " + std::to_string(c.format) + ", " + std::to_string(c.channels) + " ch";
    // Not a whole number of blocks, so the last block is a short one.
    const fs::path in = writeInput("in.wav", c.format, c.rate, c.channels, 1300);
    const fs::path out = file("out.wav");
    const CliRun run = render(EMBERLINE_TEST_PLUGIN, in, out);
    ASSERT_EQ(run.exitCode, 0) << what << "\n" << run.output;

    const SoundData source = readSound(in);
    const SoundData rendered = readSound(out);
    // Whatever the input's encoding, a .wav output is 32-bit float WAV at the input's rate.
    EXPECT_EQ(rendered.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT) << what;
    EXPECT_EQ(rendered.channels, 2) << what;
    EXPECT_EQ(rendered.sampleRate, c.rate) << what;
    // ASSERT, so that a wrong length stops the case before the loop below reads frames the output
    // lacks.
    ASSERT_EQ(rendered.frames(), source.frames()) << what;
    // The test plug-in's default gain is exactly 1; a mono file feeds both sides.
    for (std::size_t i = 0; i < source.frames(); ++i) {
      // Exact equality holds because a gain of 1 leaves each decoded sample as it is, and float
      // WAV stores it unchanged. For mono, channels - 1 is 0, so both output sides are compared
      // with the one input channel.
      ASSERT_EQ(rendered.at(i, 0), source.at(i, 0)) << what << " frame " << i;
      ASSERT_EQ(rendered.at(i, 1), source.at(i, c.channels - 1)) << what << " frame " << i;
    }
  }
}

// Renders once at block 512 as the reference and checks the settings' effect on it. Then every
// other block size and the 64-bit path must give the same bytes.
TEST_F(Render, OutputDoesNotDependOnTheBlockSizeOrPrecision) {
  const fs::path in = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, 1000);
  // Parameter 0 is a gain of twice its value, and parameter 1 at 1 inverts the right side, as the
  // expected samples below bear out.
  const std::string settings = "--set 0=0.3 --set 1=1";
  const fs::path reference = file("reference.wav");
  ASSERT_EQ(render(EMBERLINE_TEST_PLUGIN, in, reference, "--block 512 " + settings).exitCode, 0);

  // Gain 2 x 0.3 with the right side inverted: the settings did arrive.
  const SoundData source = readSound(in);
  const SoundData expected = readSound(reference);
  // 0.6f is computed in float and multiplied in float, the same products the exact comparison
  // below expects.
  const float gain = 2.0f * 0.3f;
  for (std::size_t i = 0; i < source.frames(); ++i) {
    ASSERT_EQ(expected.at(i, 0), source.at(i, 0) * gain) << i;
    ASSERT_EQ(expected.at(i, 1), -source.at(i, 1) * gain) << i;
  }

  // A double product of two floats is exact, so its rounding to float is the float product.
  const std::string variants[] = {"--block 1",           "--block 7",    "--block 64",
                                  "--block 999",         "--block 4096", "--double --block 100",
                                  "--block 333 --double"};
  // Each variant must give the reference's very bytes, headers included. Block 1 goes frame by
  // frame, and 999 leaves one frame for a second block. 4096 is longer than the whole 1000-frame
  // file, so that render is one short block.
  for (const std::string& variant : variants) {
    const fs::path out = file("variant.wav");
    const CliRun run = render(EMBERLINE_TEST_PLUGIN, in, out, variant + " " + settings);
    ASSERT_EQ(run.exitCode, 0) << variant << "\n" << run.output;
    EXPECT_EQ(fileBytes(out), fileBytes(reference)) << variant;
  }
}

TEST_F(Render, SummaryTellsLevelsLatencyAndSettings) {
  // One second of a 1 kHz sine at half scale on the left, silence on the right.
  std::vector<float> samples(2 * 48000, 0.0f);
  // Only the even, left-hand slots are filled. A 48-sample period is 1 kHz at 48000 Hz, so one
  // second holds whole periods.
  for (std::size_t i = 0; i < 48000; ++i)
    samples[2 * i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * i / 48.0));
  const fs::path in = file("sine.wav");
  ASSERT_TRUE(writeSound(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, samples));
  const fs::path out = file("out.wav");

  // Parameter 0 at 0.25 is a gain of 0.5. The left peak falls from 20·log10(0.5) = -6.02 to
  // 20·log10(0.25) = -12.04, and RMS from -9.03 to -15.05. --rate 48000 is accepted because it
  // matches the file.
  const CliRun run = render(EMBERLINE_TEST_PLUGIN, in, out, "--set 0=0.25 --rate 48000");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Each line is looked for on its own, so neither their order nor other output is fixed. The
  // parameter line is checked in two pieces: its tail here and its start below.
  const std::string expectedLines[] = {
      "plug-in: Emberline Test Plug-in (" + std::string(EMBERLINE_TEST_PLUGIN) + ")\n",
      "program: none chosen; the plug-in starts as it is (\"Init\")\n",
      "\" = 0.25 (shows \"0.50\" \"x\")\n",
      "input: " + in.string() + ": 48000 Hz, stereo, 32-bit float, 48000 frames (1.00 s)\n",
      "processing: blocks of 512 frames, 32-bit (processReplacing)\n",
      "latency: 0 samples (0.00 ms); the output lines up with the input\n",
      "input L: peak -6.02 dBFS, RMS -9.03 dBFS\n",
      "input R: peak -inf dBFS, RMS -inf dBFS\n",
      "output L: peak -12.04 dBFS, RMS -15.05 dBFS\n",
      "output R: peak -inf dBFS, RMS -inf dBFS\n",
      "output: " + out.string() + ": 48000 Hz, stereo, 32-bit float, 48000 frames (1.00 s), as long as the input\n",
  };
  for (const std::string& line : expectedLines) EXPECT_TRUE(contains(run.output, line)) << line << run.output;
  EXPECT_TRUE(contains(run.output, "set: 0 \"Output gain")) << run.output;
  // The tool's output is captured rather than sent to a terminal, so no carriage-return progress
  // line may appear.
  EXPECT_FALSE(contains(run.output, "\r")) << "no progress line when the output is not a terminal";

  const CliRun mono =
      render(EMBERLINE_TEST_PLUGIN, writeInput("mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 80), out);
  ASSERT_EQ(mono.exitCode, 0) << mono.output;
  EXPECT_TRUE(contains(mono.output, "8000 Hz, mono, 16-bit integer, 80 frames (0.01 s)\n")) << mono.output;
  EXPECT_TRUE(contains(mono.output, "input mono: peak")) << mono.output;
  EXPECT_TRUE(contains(mono.output, "output R: peak")) << mono.output;
}

TEST_F(Render, RefusalsExitNonZeroWithAReasonAndLeaveNoOutput) {
  const fs::path in = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 100);
  const fs::path surround = writeInput("surround.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 3, 100);
  const fs::path notes = file("notes.wav");
  // A file with a sound-file name and text inside, which must be refused when read.
  std::ofstream(notes) << "not a sound file\n";
  const fs::path out = file("out.wav");
  const std::string plugin = shellQuoted(EMBERLINE_TEST_PLUGIN);
  const std::string files = quoted(in) + " " + quoted(out);

  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  // Messages are matched as substrings, so a case may name only the part that sets it apart. Comma
  // decimals, nan, negative or fractional indexes and values past 1 are refused, and an index is
  // checked against the plug-in's own parameter count.
  const Case cases[] = {
      {plugin + " " + quoted(in), 2, "expected a plug-in library, an input file and an output file"},
      {plugin + " " + files + " --set 0", 2, "--set 0: expected INDEX=VALUE"},
      {plugin + " " + files + " --set x=0.5", 2, "--set x=0.5: the index must be a whole number from 0"},
      {plugin + " " + files + " --set -1=0.5", 2, "the index must be a whole number from 0"},
      {plugin + " " + files + " --set 1.0=0.5", 2, "the index must be a whole number from 0"},
      {plugin + " " + files + " --set 0=", 2, "--set 0=: the value must be a number from 0 to 1"},
      {plugin + " " + files + " --set 0=1.5", 2, "the value must be a number from 0 to 1"},
      {plugin + " " + files + " --set 0=-0.1", 2, "the value must be a number from 0 to 1"},
      {plugin + " " + files + " --set 0=0,5", 2, "the value must be a number from 0 to 1"},
      {plugin + " " + files + " --set 0=nan", 2, "the value must be a number from 0 to 1"},
      {plugin + " " + files + " --set 0=0.5 --set 2=0.5", 1, "--set 2=...: the plug-in has parameters 0 to 1"},
      {plugin + " " + files + " --set", 2, "option --set needs a value"},
      {plugin + " " + files + " --block 0", 2, "--block wants a whole number from 1"},
      {plugin + " " + files + " --block 2000000", 2, "--block wants a whole number from 1"},
      {plugin + " " + files + " --rate 44100", 2, "--rate 44100 does not match the 48000 Hz of"},
      {plugin + " " + files + " --rate fast", 2, "--rate wants a positive number"},
      {plugin + " " + files + " --program Warm", 1,
       "program selection needs a plug-in that keeps its bank as a chunk (its chunk has 16 bytes"},
      {plugin + " " + files + " --speed 2", 2, "unknown option --speed"},
      {plugin + " " + quoted(file("missing.wav")) + " " + quoted(out), 1,
       "cannot read " + file("missing.wav").string()},
      {plugin + " " + quoted(notes) + " " + quoted(out), 1, "cannot read " + notes.string()},
      {plugin + " " + quoted(surround) + " " + quoted(out), 1, "has 3 channels; render takes mono or stereo files"},
      {plugin + " " + quoted(in) + " " + quoted(file("no-such-folder") / "out.wav"), 1, "cannot write"},
      {"/nonexistent/plugin.so " + files, 1, "cannot load /nonexistent/plugin.so"},
      {plugin + " " + quoted(in) + " " + quoted(file("out.mp4")), 2,
       "out.mp4: the name does not tell a sound format libsndfile writes; end it in .wav"},
      {plugin + " " + quoted(in) + " " + quoted(file("out")), 2, "does not tell a sound format"},
      {plugin + " " + quoted(in) + " " + quoted(dir.path()), 2, "is a folder; render wants the name of the file"},
      {plugin + " " + quoted(dir.path()) + " " + quoted(out), 1, "this is a folder, not a sound file"},
  };
  for (const Case& c : cases) {
    const CliRun run = runCli("render " + c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, c.message)) << c.arguments << "\n" << run.output;
    // Whether refused at once or after loading and reading, no case may leave the output or any
    // partial file of it behind.
    EXPECT_FALSE(fs::exists(out)) << c.arguments;
    EXPECT_TRUE(testsupport::partialFilesOf(out).empty()) << c.arguments;
  }
}

TEST_F(Render, TheOutputNamesItsFormatAndIntegerFormatsClipOvers) {
  // Gain 2 takes the ramp's top past full scale.
  const fs::path in = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 3000);
  struct Case {
    std::string name;
    int format;
    std::string_view description;
  };
  // The format follows from the extension alone, case aside: OUT.WAV gives float WAV as out.wav
  // would.
  const Case cases[] = {
      {"out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "24-bit integer FLAC"},
      {"out.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "32-bit float AIFF-C"},
      {"out.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, "32-bit float CAF"},
      {"out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis"},
      {"OUT.WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "32-bit float"},
  };
  for (const Case& c : cases) {
    const CliRun run = render(EMBERLINE_TEST_PLUGIN, in, file(c.name), "--set 0=1");
    ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "48000 Hz, stereo, " + std::string(c.description) + ", 3000 frames"))
        << run.output;
    const SoundData rendered = readSound(file(c.name));
    EXPECT_EQ(rendered.format, c.format) << c.name;
    EXPECT_EQ(rendered.frames(), 3000u) << c.name;
  }

  const SoundData source = readSound(in);
  const SoundData flac = readSound(file("out.flac"));
  const SoundData wav = readSound(file("OUT.WAV"));
  // The float WAV keeps overs, which proves the input went past full scale, so the FLAC check
  // below has overs to test.
  ASSERT_GT(*std::max_element(wav.samples.begin(), wav.samples.end()), 1.0f);
  for (std::size_t i = 0; i < source.frames(); ++i) {
    // Only the left channel is checked. A sample at or over 1 must read positive and just under
    // full scale, and one under 0.99 in magnitude must match within 1e-6, several 24-bit steps of
    // about 1.2e-7. Samples in between and negative overs meet neither branch.
    const float full = 2.0f * source.at(i, 0);
    // An over stops at full scale instead of wrapping round to the other sign.
    if (full >= 1.0f) {
      ASSERT_GT(flac.at(i, 0), 0.999f) << i;
    } else if (std::abs(full) < 0.99f) {
      ASSERT_NEAR(flac.at(i, 0), full, 1e-6f) << i;
    }
  }
}

// A format that clips stops overs at full scale: the summary tells the levels the file holds and how
// many samples were clipped, in vst-host's line per channel and in kova-host's keys for all
// channels. The same render into a float file, which keeps the overs, tells which samples were over.
TEST_F(Render, TheSummaryOfAFormatThatClipsTellsWhatTheFileHolds) {
  const fs::path in = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, 3000);
  struct Case {
    std::string command;  // input and output follow; the settings take the input past full scale
    std::string settings;
    bool vstHost;
  };
  // One case per host that is built: vst-host always, and the host behind EMBERLINE_KOVA_HOST_CLI
  // only when that is defined. Each case has settings that take this input past full scale.
  std::vector<Case> cases = {
      {shellQuoted(EMBERLINE_VST_HOST_CLI) + " render " + shellQuoted(EMBERLINE_TEST_PLUGIN), "--set 0=1", true},
  };
#ifdef EMBERLINE_KOVA_HOST_CLI
  cases.push_back({shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " render " + shellQuoted(EMBERLINE_KOVA_TEST_MODULE),
                   "--type KTs2 --set 2=0x7FFFFFFF", false});
#endif
  const fs::path floatFile = file("overs.wav");
  const fs::path clippingFile = file("clipped.flac");
  for (const Case& c : cases) {
    // Shadows the fixture's render: runs the case's command in a shell with input, output and the
    // case's settings, in that order.
    const auto render = [&c, &in](const fs::path& out) {
      return testsupport::runShell(c.command + " " + quoted(in) + " " + quoted(out) + " " + c.settings);
    };
    // The same render twice: once into a float file that keeps overs, once into a FLAC that clips
    // them.
    const CliRun keeps = render(floatFile);
    const CliRun clips = render(clippingFile);
    ASSERT_EQ(keeps.exitCode, 0) << keeps.output;
    ASSERT_EQ(clips.exitCode, 0) << clips.output;
    // A float output reports no clipping.
    EXPECT_FALSE(contains(keeps.output, "clipped")) << keeps.output;

    const SoundData overs = readSound(floatFile);
    const SoundData held = readSound(clippingFile);
    // Equal sizes let index i name the same frame and channel in both files.
    ASSERT_EQ(held.samples.size(), overs.samples.size());
    // Levels and overs of one channel, or of all for -1.
    const auto expected = [&](int channel) {
      vsthostcli::LevelMeter meter;
      std::int64_t clipped = 0;
      // In interleaved stereo, i % 2 is the channel. Levels come from the clipped file, one sample
      // per add. The clip count comes from the float file and counts only magnitudes strictly over
      // 1.
      for (std::size_t i = 0; i < held.samples.size(); ++i) {
        if (channel >= 0 && static_cast<int>(i % 2) != channel) continue;
        meter.add(std::span<const float>(&held.samples[i], 1));
        if (std::fabs(overs.samples[i]) > 1.0f) ++clipped;
      }
      return std::pair(meter, std::to_string(clipped));
    };
    std::vector<std::string> lines;
    // vst-host prints one line per side with the clip count appended. The other host prints
    // key=value lines covering both channels together.
    if (c.vstHost) {
      for (const int channel : {0, 1}) {
        const auto [meter, clipped] = expected(channel);
        lines.push_back(std::string(channel == 0 ? "output L: " : "output R: ") + vsthostcli::describeLevels(meter) +
                        ", " + clipped + " samples clipped at full scale\n");
      }
    } else {
      const auto [meter, clipped] = expected(-1);
      lines = {"out.peak_dbfs=" + vsthostcli::formatDbfs(meter.peak()) + "\n",
               "out.rms_dbfs=" + vsthostcli::formatDbfs(meter.rms()) + "\n", "out.clipped=" + clipped + "\n"};
    }
    for (const std::string& line : lines) EXPECT_TRUE(contains(clips.output, line)) << line << clips.output;
  }
}

// A lossy codec does not give back the samples it was given: full-scale noise comes back with peaks
// well over full scale, which the summary must tell, as it tells what any other output holds.
TEST_F(Render, TheSummaryOfALossyFormatTellsTheLevelsOfTheDecodedFile) {
  constexpr std::size_t kFrames = 24000;
  std::vector<float> noise(kFrames * 2);
  std::uint32_t state = 12345;
  for (float& sample : noise) {
    // A linear congruential step from a fixed seed makes the noise the same on each run, and its
    // top bit picks the sign. At ±0.98 the input itself stays under full scale.
    state = state * 1664525u + 1013904223u;
    sample = (state >> 31) != 0 ? 0.98f : -0.98f;
  }
  const fs::path in = file("noise.wav");
  ASSERT_TRUE(writeSound(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, noise));
  struct Host {
    std::string command;  // input and output follow
    bool vstHost;
  };
  std::vector<Host> hosts = {
      {shellQuoted(EMBERLINE_VST_HOST_CLI) + " render " + shellQuoted(EMBERLINE_TEST_PLUGIN), true}};
#ifdef EMBERLINE_KOVA_HOST_CLI
  hosts.push_back(
      {shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " render " + shellQuoted(EMBERLINE_KOVA_TEST_MODULE) + " --type KTs2",
       false});
#endif
  for (const Host& host : hosts) {
    // Each lossy output is read back with readSound, and the expected levels are measured from
    // those decoded samples.
    for (const std::string_view name : {"out.ogg", "out.opus", "out.mp3"}) {
      const fs::path out = file(std::string(name));
      const CliRun run = testsupport::runShell(host.command + " " + quoted(in) + " " + quoted(out));
      ASSERT_EQ(run.exitCode, 0) << name << '\n' << run.output;
      const SoundData decoded = readSound(out);
      ASSERT_EQ(decoded.channels, 2) << name;
      // Levels of one channel, or of both for -1.
      const auto levels = [&decoded](int channel) {
        vsthostcli::LevelMeter meter;
        for (std::size_t i = 0; i < decoded.samples.size(); ++i)
          if (channel < 0 || static_cast<int>(i % 2) == channel)
            meter.add(std::span<const float>(&decoded.samples[i], 1));
        return meter;
      };
      // The codec's overshoot, which the levels before encoding do not have.
      ASSERT_GT(levels(-1).peak(), 1.0) << name;
      std::vector<std::string> lines;
      // vst-host reports each side, and the other host reports both channels as one.
      if (host.vstHost) {
        lines = {"output L: " + vsthostcli::describeLevels(levels(0)) + "\n",
                 "output R: " + vsthostcli::describeLevels(levels(1)) + "\n"};
      } else {
        lines = {"out.peak_dbfs=" + vsthostcli::formatDbfs(levels(-1).peak()) + "\n",
                 "out.rms_dbfs=" + vsthostcli::formatDbfs(levels(-1).rms()) + "\n"};
      }
      for (const std::string& line : lines)
        EXPECT_TRUE(contains(run.output, line)) << name << ": " << line << run.output;
    }
  }
}

TEST_F(Render, RatesOutsideThePlugInsRangeAreNoted) {
  struct Case {
    int rate;
    bool noted;
  };
  // 22049 and 384000 are noted, but 22050 and 192000 are not, so both ends of the range count as
  // inside.
  const Case cases[] = {{8000, true}, {22049, true}, {22050, false}, {48000, false}, {192000, false}, {384000, true}};
  for (const Case& c : cases) {
    // A mono 200-frame input is rewritten at each case's rate.
    const fs::path in = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.rate, 1, 200);
    const CliRun run = render(EMBERLINE_TEST_PLUGIN, in, file("out.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(contains(run.output, "note: " + std::to_string(c.rate) + " Hz is outside 22050 to 192000 Hz"), c.noted)
        << run.output;
  }
}

// Outside the range the full and the first edition work at its nearer end, the reduced edition at
// 44.1 kHz; the note says which.
TEST_F(Render, TheRateNoteTellsWhatEachEditionDoes) {
  struct Case {
    const char* plugin;
    int rate;
    const char* working;
  };
  // The plug-ins are loaded by file name from EMBERLINE_VST_DIR. 8000 Hz rises to 22050 and 384000
  // falls to 192000, the nearer ends, while the reduced edition names 44100 for both.
  const Case cases[] = {
      {"VOQ Emberline2.so", 8000, "VOQ Emberline2 renders this file as if it were at 22050 Hz"},
      {"VOQ Emberline.so", 384000, "VOQ Emberline renders this file as if it were at 192000 Hz"},
      {"VOQ Emberlet.so", 8000, "VOQ Emberlet renders this file as if it were at 44100 Hz"},
      {"VOQ Emberlet.so", 384000, "VOQ Emberlet renders this file as if it were at 44100 Hz"},
  };
  for (const Case& c : cases) {
    const fs::path in = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.rate, 2, 200);
    const CliRun run = render((fs::path(EMBERLINE_VST_DIR) / c.plugin).string(), in, file("out.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run.output, c.working)) << run.output;
  }
}

// Both hosts render a cut-short input as far as it goes and say so, in the same words.
TEST_F(Render, ACutShortInputIsRenderedAsFarAsItGoesWithAWarning) {
  const fs::path in = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 1000);
  // 16-bit stereo: 4 bytes a frame; 250 frames go.
  fs::resize_file(in, fs::file_size(in) - 1000);
  // An intact file of the same shape, which must render with no warning.
  const fs::path whole = writeInput("whole.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 1000);
  struct Host {
    std::string command;  // input and output follow
    std::string name;     // the start of its messages
  };
  std::vector<Host> hosts = {
      {shellQuoted(EMBERLINE_VST_HOST_CLI) + " render " + shellQuoted(EMBERLINE_TEST_PLUGIN), "vst-host render"}};
#ifdef EMBERLINE_KOVA_HOST_CLI
  hosts.push_back(
      {shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " render " + shellQuoted(EMBERLINE_KOVA_TEST_MODULE) + " --type KTs2",
       "kova-host render"});
#endif
  for (const Host& host : hosts) {
    const CliRun run = testsupport::runShell(host.command + " " + quoted(in) + " " + quoted(file("out.wav")));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The warning starts with each host's own name, and the frame count is given in the same words
    // by both hosts.
    EXPECT_TRUE(contains(run.output, host.name + ": warning: " + in.string() + " looks cut short")) << run.output;
    EXPECT_TRUE(contains(run.output, "750 frames could be read, and the output has as many")) << run.output;
    // 1000 frames less the 250 cut off.
    EXPECT_EQ(readSound(file("out.wav")).frames(), 750u) << host.name;

    // Renders into the same out.wav; no warning of any kind may appear.
    const CliRun intact = testsupport::runShell(host.command + " " + quoted(whole) + " " + quoted(file("out.wav")));
    ASSERT_EQ(intact.exitCode, 0) << intact.output;
    EXPECT_FALSE(contains(intact.output, "warning")) << intact.output;
  }
}

TEST_F(Render, EachSettingShowsTheTextOfItsOwnValue) {
  const fs::path in = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 100);
  // Parameter 0 is set twice. The first is reported as replaced, and the second, 0.75, holds as a
  // gain of 1.5.
  const CliRun run = render(EMBERLINE_TEST_PLUGIN, in, file("out.wav"), "--set 0=0.25 --set 1=1 --set 0=0.75");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string expectedLines[] = {
      "\" = 0.25 (shows \"0.50\" \"x\"), replaced by a later --set\n",
      "\" = 1 (shows \"inverted\" \"\")\n",
      "\" = 0.75 (shows \"1.50\" \"x\")\n",
  };
  for (const std::string& line : expectedLines) EXPECT_TRUE(contains(run.output, line)) << line << run.output;
  // The last one holds.
  const SoundData source = readSound(in);
  const SoundData rendered = readSound(file("out.wav"));
  // Frame 50 of the left side, which parameter 1's inversion does not touch.
  EXPECT_EQ(rendered.at(50, 0), source.at(50, 0) * 1.5f);
}

// Nor the plug-in it loads, under whatever name: a copy of it, so that a render that did would
// spoil no other test.
TEST_F(Render, NeverOverwritesItsInput) {
  const fs::path in = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 100);
  const std::string before = fileBytes(in);
  const fs::path plugin = file("plugin.so");
  fs::copy_file(EMBERLINE_TEST_PLUGIN, plugin);
  const std::string pluginBefore = fileBytes(plugin);
  // sub/../in.wav names the input by another path, and the symbolic link names it through another
  // file. Each must still be seen as the input.
  fs::create_directory(file("sub"));
  fs::create_symlink(in, file("link.wav"));
  // A hard link gives the plug-in copy a .wav name, so it passes as an output format yet is the
  // very file loaded. It must be refused as the plug-in.
  fs::create_hard_link(plugin, file("plugin.wav"));
  const std::string input = "is the input file; render never overwrites its input";
  struct Case {
    fs::path output;
    std::string message;
  };
  const Case cases[] = {
      {in, input},
      {file("sub") / ".." / "in.wav", input},
      {file("link.wav"), input},
      {file("plugin.wav"), file("plugin.wav").string() + " is the plug-in; render never overwrites its input"},
  };
  for (const Case& c : cases) {
    const CliRun run = render(plugin.string(), in, c.output);
    // Every case is refused with code 2.
    EXPECT_EQ(run.exitCode, 2) << c.output << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, c.message)) << run.output;
  }
  EXPECT_EQ(fileBytes(in), before);
  // EXPECT_TRUE with a short message, because EXPECT_EQ would print both strings, the library's
  // whole bytes, on failure.
  EXPECT_TRUE(fileBytes(plugin) == pluginBefore) << "the plug-in changed";
}

TEST_F(Render, AnOutputThatExistsIsReplacedWhole) {
  const fs::path in = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 100);
  const fs::path out = file("out.wav");
  // 100000 bytes, far longer than the 100-frame render, so any leftover tail would spoil the
  // read-back.
  std::ofstream(out) << std::string(100000, 'x');
  ASSERT_EQ(render(EMBERLINE_TEST_PLUGIN, in, out).exitCode, 0);
  // Reading back exactly 100 frames shows the old content did not survive under the new file.
  EXPECT_EQ(readSound(out).frames(), 100u);
}

// Selecting a factory program must be the same as setting each of its values by hand.
TEST_F(Render, FactoryProgramsByNameAndNumberMatchTheirValuesSetOneByOne) {
  const vsthostcli::StereoSignal signal = vsthostcli::makeTestSignal(44100, 0.25);
  std::vector<float> samples;
  // The test signal's two channels, interleaved left then right.
  for (std::size_t i = 0; i < signal[0].size(); ++i) samples.insert(samples.end(), {signal[0][i], signal[1][i]});
  const fs::path in = file("in.wav");
  ASSERT_TRUE(writeSound(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, samples));

  std::string byHand;
  {
    // In a block of its own, so this host's lifetime ends before the command-line renders start.
    vsthost::Host host;
    ASSERT_TRUE(host.load(EMBERLINE_EMBERLINE2)) << host.error();
    host.open();
    std::string error;
    const auto bank = vsthostcli::readFactoryBank(host, error);
    ASSERT_TRUE(bank) << error;
    // Program 12 is checked by name, so the renders by number and by name below select the same
    // program.
    ASSERT_EQ(bank->names.at(12), "Mix heavyDriven Tape");
    const std::vector<float>& values = bank->programs[12].values;
    for (std::size_t i = 0; i < values.size(); ++i) {
      char text[32];
      // to_chars with no precision writes the shortest text that reads back as the same float, so
      // each --set passes the program's exact value.
      const auto end = std::to_chars(text, text + sizeof(text), values[i]).ptr;
      byHand += " --set " + std::to_string(i) + "=" + std::string(text, end);
    }
  }

  // Three renders of one input: by number, by name, and by every value set by hand. All three
  // files must match byte for byte.
  const CliRun byNumber = render(EMBERLINE_EMBERLINE2, in, file("number.wav"), "--program 12");
  ASSERT_EQ(byNumber.exitCode, 0) << byNumber.output;
  EXPECT_TRUE(contains(byNumber.output, "program: 12 \"Mix heavyDriven Tape\"\n")) << byNumber.output;
  // The single quotes keep the spaced name as one argument for the shell.
  const CliRun byName = render(EMBERLINE_EMBERLINE2, in, file("name.wav"), "--program 'Mix heavyDriven Tape'");
  ASSERT_EQ(byName.exitCode, 0) << byName.output;
  const CliRun set = render(EMBERLINE_EMBERLINE2, in, file("set.wav"), byHand);
  ASSERT_EQ(set.exitCode, 0) << set.output;

  EXPECT_EQ(readSound(file("number.wav")).frames(), signal[0].size());
  EXPECT_EQ(fileBytes(file("name.wav")), fileBytes(file("number.wav")));
  EXPECT_EQ(fileBytes(file("set.wav")), fileBytes(file("number.wav")));

  // The plug-in delays its output; the summary tells by how much, in samples and in time.
  std::smatch latency;
  // Captures the latency in samples and in milliseconds.
  ASSERT_TRUE(std::regex_search(byNumber.output, latency, std::regex("latency: (\\d+) samples \\(([0-9.]+) ms\\)")))
      << byNumber.output;
  const int samplesLate = std::stoi(latency[1]);
  EXPECT_GT(samplesLate, 0);
  // ms = samples × 1000 / 44100; for example, 441 samples give 10.00 ms. The tolerance of 0.005
  // allows for the value's rounding to two decimals.
  EXPECT_NEAR(std::stod(latency[2]), samplesLate * 1000.0 / 44100.0, 0.005);
  EXPECT_TRUE(contains(byNumber.output, "the output keeps the input's length, so it lags the input"))
      << byNumber.output;

  struct Refusal {
    std::string program;
    std::string_view message;
  };
  // Programs run 0 to 29, so 30 is out of range. Names must match case and all, so the lower-case
  // d in 'heavydriven' finds nothing. Both refusals exit with 1.
  const Refusal refusals[] = {
      {"30", "program 30 is out of range: the plug-in has programs 0 to 29"},
      {"'Mix heavydriven tape'", "no program named \"Mix heavydriven tape\"; its programs are \"Default\""},
  };
  for (const Refusal& r : refusals) {
    const CliRun run = render(EMBERLINE_EMBERLINE2, in, file("refused.wav"), "--program " + r.program);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(contains(run.output, r.message)) << run.output;
  }
}

TEST_F(Render, DoublePrecisionRunsThroughARealPlugIn) {
  const fs::path in = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 1, 5000);
  // Mono 24-bit input of 5000 frames makes 19 blocks of 256 and a last one of 136, all through the
  // 64-bit path with program 17 loaded.
  const CliRun run = render(EMBERLINE_EMBERLINE2, in, file("out.wav"), "--double --program 17 --block 256");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "processing: blocks of 256 frames, 64-bit (processDoubleReplacing)")) << run.output;
  EXPECT_EQ(readSound(file("out.wav")).frames(), 5000u);
}

}  // namespace
