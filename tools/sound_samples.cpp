// sound-samples: the sample handling of the Ardour check. Everything is copied and compared as the
// files hold it, read a block at a time: no conversion on the way may hide or make a difference.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tools/command_front_end.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/sound_file.h"

namespace vsthostcli {
namespace {

constexpr std::size_t kBlockFrames = 4096;
const std::string_view kPadOptions[1] = {"frames"};
const std::string_view kCompareOptions[2] = {"skip-a", "skip-b"};

// A frame count from the command line: a whole number from 0, 0 when the option is not given.
// Nothing, with the refusal in error, otherwise.
std::optional<std::int64_t> frameCount(const CommandLine& line, std::string_view option, std::string& error) {
  const auto text = line.option(option);
  if (!text) return 0;
  const auto frames = parseNumber<std::int64_t>(*text);
  if (!frames || *frames < 0) {
    error = "--" + std::string(option) + " wants a whole number of frames from 0, not " + std::string(*text);
    return std::nullopt;
  }
  return frames;
}

// The refusal of a pad whose output would not fit the space free on the file system it goes to, or
// nothing. Only where the output's size follows from its frames: silence, most of a pad, takes next
// to nothing in FLAC or a lossy codec, so their raw size would refuse pads that fit with room to spare.
std::optional<std::string> freeSpaceRefusal(const OutputFormat& format, int channels, std::int64_t frames,
                                            const std::filesystem::path& output) {
  const auto bytes = uncompressedFileBytes(format, channels, frames);
  const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : ".";
  std::error_code failure;
  const std::filesystem::space_info space = std::filesystem::space(folder, failure);
  // A folder whose space cannot be told cannot be written either: creating the output says why.
  if (!bytes || failure || static_cast<std::uintmax_t>(*bytes) <= space.available) return std::nullopt;
  return output.string() + " would take " + formatNumber(*bytes) + " bytes of " + std::string(format.description) +
         " (" + std::string(format.extension) + ") with " + formatNumber(channels) + " channels, more than the " +
         formatNumber(space.available) + " bytes free on the file system of " + folder.string();
}

std::unique_ptr<SoundFileReader> openInput(const std::filesystem::path& path, std::ostream& err) {
  std::string error;
  auto reader = SoundFileReader::open(path, error);
  if (!reader) err << "cannot read " << path.string() << ": " << error << '\n';
  return reader;
}

int runPad(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.positional().size() != 2 || !line.option("frames")) {
    err << "expected an input file, an output file and --frames\n";
    return kExitUsage;
  }
  const std::filesystem::path input(line.positional()[0]);
  const std::filesystem::path output(line.positional()[1]);
  std::string error;
  const auto silence = frameCount(line, "frames", error);
  const auto format = silence ? renderOutputFormat(input, output, error) : std::nullopt;
  if (!format) {
    err << error << '\n';
    return kExitUsage;
  }
  const auto reader = openInput(input, err);
  if (!reader) return kExitFailure;
  const SoundFileFormat& in = reader->format();
  // Refused before anything is written, rather than found out once the file or the disk is full.
  if (const std::int64_t most = maxFrames(*format, in.channels); *silence > most - in.frames) {
    err << "--frames " << formatNumber(*silence) << " and the " << formatNumber(in.frames) << " frames of "
        << input.string() << " make more than " << output.string() << " can hold: at most " << formatNumber(most)
        << " frames of " << format->description << " (" << format->extension << ") with " << formatNumber(in.channels)
        << " channels\n";
    return kExitUsage;
  }
  if (const auto refusal = freeSpaceRefusal(*format, in.channels, *silence + in.frames, output)) {
    err << "--frames " << formatNumber(*silence) << " and the " << formatNumber(in.frames) << " frames of "
        << input.string() << ": " << *refusal << '\n';
    return kExitUsage;
  }
  const auto cannotWrite = [&](std::string_view reason) {
    err << "cannot write " << output.string() << ": " << reason << '\n';
    return kExitFailure;
  };
  const auto file = SoundFileOutput::create(output, *format, in.sampleRate, in.channels, error);
  if (!file) return cannotWrite(error);
  const auto channels = static_cast<std::size_t>(in.channels);
  std::vector<double> block(kBlockFrames * channels, 0.0);
  for (std::int64_t left = *silence; left > 0;) {
    const auto frames = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlockFrames));
    if (!file->write(std::span<const double>(block).first(frames * channels))) return cannotWrite(file->error());
    left -= static_cast<std::int64_t>(frames);
  }
  std::int64_t copied = 0;
  while (const std::size_t frames = reader->read(std::span<double>(block))) {
    if (!file->write(std::span<const double>(block).first(frames * channels))) return cannotWrite(file->error());
    copied += static_cast<std::int64_t>(frames);
  }
  if (const std::string failure = reader->error(); !failure.empty()) {
    err << "cannot read " << input.string() << ": " << failure << '\n';
    return kExitFailure;
  }
  if (!file->commit(error)) return cannotWrite(error);
  out << "padded: " << output.string() << ": " << formatNumber(*silence) << " frames of silence, then "
      << formatNumber(copied) << " frames of " << input.string() << '\n';
  return kExitOk;
}

// One file of a comparison, from its first frame after the skip.
struct ComparedFile {
  std::filesystem::path path;
  std::unique_ptr<SoundFileReader> reader;
  std::int64_t frames = 0;  // after the skip
  std::vector<double> block;
};

// Where two files' samples part, told in full: a difference below what six decimals show is still one.
class SampleDifferences {
 public:
  void add(std::span<const double> a, std::span<const double> b, std::int64_t firstFrame, int channels) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::bit_cast<std::uint64_t>(a[i]) == std::bit_cast<std::uint64_t>(b[i])) continue;
      ++count;
      const double difference = std::fabs(a[i] - b[i]);
      // NaN against a number is the largest difference of all.
      if (count == 1 || !(difference <= largest)) {
        largest = difference;
        frame = firstFrame + static_cast<std::int64_t>(i / static_cast<std::size_t>(channels));
        channel = static_cast<int>(i % static_cast<std::size_t>(channels));
      }
    }
  }

  void print(std::ostream& out) const {
    out << "samples that differ: " << formatNumber(count) << '\n' << "largest difference: " << formatNumber(largest);
    if (count > 0) out << " (frame " << formatNumber(frame) << ", channel " << formatNumber(channel + 1) << ')';
    out << '\n';
  }
  bool none() const noexcept { return count == 0; }

 private:
  std::int64_t count = 0;
  double largest = 0.0;
  std::int64_t frame = 0;
  int channel = 0;
};

int runCompare(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.positional().size() != 2) {
    err << "expected two sound files\n";
    return kExitUsage;
  }
  std::string error;
  const std::array skips{frameCount(line, "skip-a", error), frameCount(line, "skip-b", error)};
  if (!skips[0] || !skips[1]) {
    err << error << '\n';
    return kExitUsage;
  }
  std::array<ComparedFile, 2> files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    ComparedFile& file = files[i];
    file.path = line.positional()[i];
    file.reader = openInput(file.path, err);
    if (!file.reader) return kExitFailure;
    file.frames = file.reader->format().frames - *skips[i];
    if (file.frames < 0 || !file.reader->seek(*skips[i])) {
      err << file.path.string() << " has " << formatNumber(file.reader->format().frames) << " frames, fewer than the "
          << formatNumber(*skips[i]) << " to skip\n";
      return kExitFailure;
    }
  }
  const SoundFileFormat& a = files[0].reader->format();
  const SoundFileFormat& b = files[1].reader->format();
  if (a.channels != b.channels || a.sampleRate != b.sampleRate || files[0].frames != files[1].frames) {
    err << "the files do not match: " << files[0].path.string() << " has " << formatNumber(files[0].frames)
        << " frames of " << formatNumber(a.channels) << " channels at " << formatNumber(a.sampleRate) << " Hz, "
        << files[1].path.string() << ' ' << formatNumber(files[1].frames) << " frames of " << formatNumber(b.channels)
        << " channels at " << formatNumber(b.sampleRate) << " Hz\n";
    return kExitFailure;
  }

  const auto channels = static_cast<std::size_t>(a.channels);
  for (ComparedFile& file : files) file.block.resize(kBlockFrames * channels);
  SampleDifferences differences;
  for (std::int64_t done = 0; done < files[0].frames;) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(files[0].frames - done, kBlockFrames));
    for (ComparedFile& file : files) {
      const std::span<double> block = std::span<double>(file.block).first(want * channels);
      if (file.reader->read(block) != want) {
        const std::string failure = file.reader->error();
        err << "cannot read " << file.path.string() << ": " << (failure.empty() ? "it ends early" : failure) << '\n';
        return kExitFailure;
      }
    }
    differences.add(std::span<const double>(files[0].block).first(want * channels),
                    std::span<const double>(files[1].block).first(want * channels), done, a.channels);
    done += static_cast<std::int64_t>(want);
  }
  out << "compared: " << formatNumber(files[0].frames) << " frames of " << formatNumber(a.channels) << " channels\n";
  differences.print(out);
  return differences.none() ? kExitOk : kExitFailure;
}

const std::array kCommands{
    Command{"pad", "IN OUT --frames N", 2,
            "write IN's samples unchanged after N frames of silence, in the format OUT's extension names", kPadOptions,
            runPad},
    Command{"compare", "A B [--skip-a N] [--skip-b N]", 2,
            "compare the samples as the files hold them, bit for bit, after skipping N frames of A and of B,\n"
            "      and print the largest difference in full, with its frame (from 0 after the skip) and channel\n"
            "      (from 1); exit status 1 when any sample differs",
            kCompareOptions, runCompare},
};

}  // namespace
}  // namespace vsthostcli

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return vsthostcli::runCommandTable("sound-samples", vsthostcli::kCommands, arguments);
}
