#include <filesystem>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/levels.h"
#include "tools/partial_file.h"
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

std::vector<float> interleaved(const StereoSignal& signal) {
  std::vector<float> frames(signal[0].size() * signal.size());
  for (std::size_t c = 0; c < signal.size(); ++c)
    for (std::size_t i = 0; i < signal[c].size(); ++i) frames[i * signal.size() + c] = signal[c][i];
  return frames;
}

}  // namespace

int runMakeTestSignal(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.positional().size() != 1) return refuse(err, kExitUsage, "expected one output file");
  const std::filesystem::path path(line.positional().front());

  int rate = kDefaultRate;
  if (const auto text = line.option("rate")) {
    const auto parsed = parseNumber<int>(*text);
    if (!parsed || *parsed < kMinRate || *parsed > kMaxRate)
      return refuse(err, kExitUsage,
                    "--rate wants a whole number of Hz from " + formatNumber(kMinRate) + " to " +
                        formatNumber(kMaxRate) + ", not " + std::string(*text));
    rate = *parsed;
  }
  double seconds = kDefaultSeconds;
  if (const auto text = line.option("seconds")) {
    const auto parsed = parseNumber<double>(*text);
    if (!parsed || !(*parsed > 0.0 && *parsed <= kMaxSeconds))
      return refuse(
          err, kExitUsage,
          "--seconds wants a length above 0 and up to " + formatNumber(kMaxSeconds) + ", not " + std::string(*text));
    seconds = *parsed;
  }

  const StereoSignal signal = makeTestSignal(rate, seconds);
  if (signal[0].empty()) return refuse(err, kExitUsage, "--seconds is shorter than one sample");

  std::string error;
  const auto format = outputFormatFor(path, error);
  if (!format) return refuse(err, kExitUsage, error);
  const auto channels = static_cast<int>(signal.size());
  if (!canWrite(*format, rate, channels, error))
    return refuse(err, kExitFailure, "cannot write " + path.string() + ": " + error);
  PartialFile partial(path);
  const auto writer = SoundFileWriter::create(partial.path(), *format, rate, channels, error);
  if (!writer) return refuse(err, kExitFailure, "cannot write " + path.string() + ": " + error);
  if (!writer->write(std::span<const float>(interleaved(signal))))
    return refuse(err, kExitFailure, "cannot write " + path.string() + ": " + writer->error());
  if (!writer->close(error) || !partial.commit(error))
    return refuse(err, kExitFailure, "cannot write " + path.string() + ": " + error);

  const auto frames = static_cast<std::int64_t>(signal[0].size());
  out << "test signal: " << path.string() << ": " << formatNumber(rate) << " Hz, stereo, " << format->description
      << ", " << formatNumber(frames) << " frames (" << formatFixed(static_cast<double>(frames) / rate, 2) << " s)\n";
  constexpr std::string_view kLabels[] = {"L", "R"};
  for (std::size_t c = 0; c < signal.size(); ++c) {
    LevelMeter meter;
    meter.add(std::span<const float>(signal[c]));
    out << "test signal " << kLabels[c] << ": " << describeLevels(meter) << '\n';
  }
  return kExitOk;
}

}  // namespace vsthostcli
