/*
 * Writes the stereo test signal to a sound file, with the rate and length taken from the options,
 * then prints the file's format and each channel's levels. The options are checked first, then the
 * output folder. The signal is then read block by block into an interleaved buffer; each channel
 * is copied out for its LevelMeter, and the block goes to the writer. Nothing is printed until
 * commit succeeds, and where the writer reports decoded levels, those take the place of the
 * meters.
 */
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/levels.h"
#include "tools/sound_file.h"
#include "tools/test_signal.h"

namespace vsthostcli {

const std::string_view kMakeTestSignalOptions[2] = {"rate", "seconds"};

namespace {

constexpr int kDefaultRate = 48000;
constexpr double kDefaultSeconds = 8.0;
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 384000;
constexpr double kMaxSeconds = 3600.0;

int refuse(std::ostream& err, int exitCode, std::string_view message) {
  err << "vst-host make-test-signal: " << message << '\n';
  return exitCode;
}

// Written a block at a time, so that an hour of signal takes no more memory than a second.
constexpr std::size_t kBlockFrames = 4096;

}  // namespace

int runMakeTestSignal(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.positional().size() != 1) return refuse(err, kExitUsage, "expected one output file");
  const std::filesystem::path path(line.positional().front());

  int rate = kDefaultRate;
  if (const auto text = line.option("rate")) {
    const auto parsed = parseNumber<int>(*text);
    // A rate outside 8000..384000 Hz is refused, quoting the text exactly as given.
    if (!parsed || *parsed < kMinRate || *parsed > kMaxRate)
      return refuse(err, kExitUsage,
                    "--rate wants a whole number of Hz from " + formatNumber(kMinRate) + " to " +
                        formatNumber(kMaxRate) + ", not " + std::string(*text));
    rate = *parsed;
  }
  double seconds = kDefaultSeconds;
  if (const auto text = line.option("seconds")) {
    const auto parsed = parseNumber<double>(*text);
    // Written as a negated range so that NaN fails too; 0 is refused and 3600 is allowed.
    if (!parsed || !(*parsed > 0.0 && *parsed <= kMaxSeconds))
      return refuse(
          err, kExitUsage,
          "--seconds wants a length above 0 and up to " + formatNumber(kMaxSeconds) + ", not " + std::string(*text));
    seconds = *parsed;
  }
  if (const auto refusal = outputFolderRefusal(path, "make-test-signal")) return refuse(err, kExitUsage, *refusal);

  TestSignal signal(rate, seconds);
  // A length shorter than one frame at this rate leaves nothing to write, and it is refused before
  // any output is created.
  if (signal.frames() == 0) return refuse(err, kExitUsage, "--seconds is shorter than one sample");

  std::string error;
  const auto format = outputFormatFor(path, error);
  if (!format) return refuse(err, kExitUsage, error);
  constexpr std::size_t kChannels = TestSignal::kChannels;
  constexpr int kFileChannels = static_cast<int>(kChannels);
  const auto writer = SoundFileOutput::create(path, *format, rate, kFileChannels, error);
  if (!writer) return refuse(err, kExitFailure, "cannot write " + path.string() + ": " + error);
  std::vector<float> block(kBlockFrames * kChannels);
  // Each channel is kept apart in its own buffer, since a meter takes the contiguous samples of
  // one channel.
  std::array<std::vector<float>, kChannels> sides{std::vector<float>(kBlockFrames), std::vector<float>(kBlockFrames)};
  std::array<LevelMeter, kChannels> meters;
  // The loop ends when read answers 0 frames; the last block may be shorter than kBlockFrames, so
  // only its first count frames are metered and written.
  while (const std::size_t count = signal.read(block)) {
    for (std::size_t c = 0; c < kChannels; ++c) {
      for (std::size_t i = 0; i < count; ++i) sides[c][i] = block[i * kChannels + c];
      meters[c].add(std::span<const float>(sides[c].data(), count));
    }
    if (!writer->write(std::span<const float>(block.data(), count * kChannels)))
      return refuse(err, kExitFailure, "cannot write " + path.string() + ": " + writer->error());
  }
  if (!writer->commit(error)) return refuse(err, kExitFailure, "cannot write " + path.string() + ": " + error);

  const auto frames = static_cast<std::int64_t>(signal.frames());
  // The duration comes from the frames, not from --seconds: 384000 frames at 48000 Hz print as
  // 8.00 s.
  out << "test signal: " << path.string() << ": " << formatNumber(rate) << " Hz, stereo, " << format->description
      << ", " << formatNumber(frames) << " frames (" << formatFixed(static_cast<double>(frames) / rate, 2) << " s)\n";
  // A lossy file holds what its codec made of the signal: its levels are those of the file decoded.
  const std::vector<LevelMeter>& decoded = writer->decodedLevels();
  constexpr std::string_view kLabels[] = {"L", "R"};
  for (std::size_t c = 0; c < kChannels; ++c)
    out << "test signal " << kLabels[c] << ": " << describeLevels(decoded.empty() ? meters[c] : decoded[c]) << '\n';
  return kExitOk;
}

}  // namespace vsthostcli
