// Sound files through libsndfile, read and written a block of interleaved frames at a time so that
// a render of any length needs only one block of memory.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/command_line.h"
#include "tools/levels.h"
#include "tools/partial_file.h"

namespace vsthostcli {

struct SoundFileFormat {
  int sampleRate = 0;
  int channels = 0;
  std::int64_t frames = 0;
  int format = 0;  // libsndfile's major type and encoding
};

// "16-bit integer", "32-bit float", ... for the encoding part of a libsndfile format.
std::string_view encodingName(int format);

class SoundFileReader {
 public:
  // Nothing, with the reason in error, when the file cannot be opened or is not a sound file.
  static std::unique_ptr<SoundFileReader> open(const std::filesystem::path& path, std::string& error);
  ~SoundFileReader();
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;

  const SoundFileFormat& format() const noexcept { return info; }

  // Fills whole frames of interleaved samples, integers scaled to -1..1; answers the frames read,
  // 0 at the end of the file. A read error also ends the reading and shows in error().
  std::size_t read(std::span<float> interleaved) noexcept;
  std::size_t read(std::span<double> interleaved) noexcept;
  // Goes to a frame, from which read() goes on; false when the file cannot go there.
  bool seek(std::int64_t frame) noexcept;
  std::string error() const;
  // What libsndfile noticed when the header announces more than the file holds, as it does for a
  // file cut short; empty otherwise. The frames are then counted from what is there.
  const std::string& lengthMismatch() const noexcept { return mismatch; }

 private:
  SoundFileReader(SNDFILE* file, const SoundFileFormat& format, std::string mismatch) noexcept
      : file(file), info(format), mismatch(std::move(mismatch)) {}

  SNDFILE* file;
  SoundFileFormat info;
  std::string mismatch;
};

// What a written file holds, told by the extension of its name. Float where the container has it,
// which keeps whatever a plug-in outputs, overs included; integer formats clip at full scale.
struct OutputFormat {
  std::string_view extension;  // lower case, with the dot
  int format = 0;              // libsndfile's major type and encoding
  std::string_view description;
};

// Integer encodings stop overs at full scale; float and the lossy codecs keep them.
Overs oversIn(const OutputFormat& format) noexcept;
// Whether a file of the format gives back other samples than it was given (Ogg Vorbis and Opus, MP3).
bool isLossy(const OutputFormat& format) noexcept;

// The format for a file name, or nothing, with the extensions there are in error, when the name's
// extension is not one libsndfile can write.
std::optional<OutputFormat> outputFormatFor(const std::filesystem::path& path, std::string& error);
// Whether libsndfile can write the format at this rate and channel count; if not, error says so.
bool canWrite(const OutputFormat& format, int sampleRate, int channels, std::string& error);

// The most frames a file of the format holds with this many channels: as many as its header can
// count (a size in 32 bits for WAV, AIFF and AU, 36 bits of frames for FLAC), or where it counts
// in 64 bits or not at all, as many as a count of frames can reach.
std::int64_t maxFrames(const OutputFormat& format, int channels) noexcept;

// The bytes a file of the format takes with this many frames and channels, its header with room to
// spare included; nothing for a compressed format, whose size does not follow from its frames.
std::optional<std::int64_t> uncompressedFileBytes(const OutputFormat& format, int channels,
                                                  std::int64_t frames) noexcept;

// 32-bit float WAV, what a render writes when no other format is asked for.
const OutputFormat& floatWavFormat() noexcept;

class SoundFileWriter {
 public:
  static std::unique_ptr<SoundFileWriter> create(const std::filesystem::path& path, const OutputFormat& format,
                                                 int sampleRate, int channels, std::string& error);
  ~SoundFileWriter();
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  // False when not every frame could be written.
  bool write(std::span<const float> interleaved) noexcept;
  bool write(std::span<const double> interleaved) noexcept;
  // Completes the file; false, with the reason in error, when that failed. Safe to call again.
  bool close(std::string& error);
  std::string error() const;

 private:
  SoundFileWriter(SNDFILE* file, int channels) noexcept : file(file), channels(channels) {}

  SNDFILE* file;
  int channels;
};

// The output of a render: the format its name's extension tells, written beside it and renamed into
// place once complete, so that a failed render never leaves a partial file under the name asked for.
class SoundFileOutput {
 public:
  // Nothing, with the reason in error, when the format cannot be written at this rate and channel
  // count or the file cannot be created.
  static std::unique_ptr<SoundFileOutput> create(const std::filesystem::path& target, const OutputFormat& format,
                                                 int sampleRate, int channels, std::string& error);

  bool write(std::span<const float> interleaved) noexcept { return writer->write(interleaved); }
  bool write(std::span<const double> interleaved) noexcept { return writer->write(interleaved); }
  std::string error() const { return writer->error(); }
  const std::filesystem::path& target() const noexcept { return partial->target(); }
  // Completes the file and gives it its name; false, with the reason in error, when that failed.
  // A file in a lossy format is read back before, while it is still this output's own.
  bool commit(std::string& error);
  // After commit, for a lossy format, the levels of each channel of what the file holds once
  // decoded: a codec's overshoot takes them past those of the samples it was given. Empty for the
  // other formats, whose files hold the samples written.
  const std::vector<LevelMeter>& decodedLevels() const noexcept { return decoded; }

 private:
  SoundFileOutput(std::unique_ptr<PartialFile> partial, std::unique_ptr<SoundFileWriter> writer, bool lossy) noexcept
      : partial(std::move(partial)), writer(std::move(writer)), lossy(lossy) {}

  std::unique_ptr<PartialFile> partial;
  std::unique_ptr<SoundFileWriter> writer;
  bool lossy;
  std::vector<LevelMeter> decoded;
};

// The format of a render's output, after checking that it is not a folder and none of the files the
// render reads: the input and what renders it (`loaded`: the plug-in, the module and its resource
// file). Nothing, with the reason in error, otherwise.
std::optional<OutputFormat> renderOutputFormat(const std::filesystem::path& input, const std::filesystem::path& output,
                                               std::string& error, std::span<const CommandInput> loaded = {});

// The warning for a render's input that looks cut short: its header announces more than it holds
// (libsndfile's note on it is quoted), or fewer frames could be read than it announced. Nothing for
// an input read whole. `outputFrames` tells what the output has: as many frames as could be read, or
// more, rendered from silence past them.
std::optional<std::string> cutShortWarning(const std::filesystem::path& input, const SoundFileReader& reader,
                                           std::int64_t framesRead, std::int64_t outputFrames);

// Render takes mono and stereo files, as every plug-in and module type takes one or two inputs.
inline constexpr int kMaxRenderChannels = 2;
// The refusal of an input with another channel count, or nothing for a mono or stereo file.
std::optional<std::string> channelCountRefusal(int channels, const std::filesystem::path& input);

// The refusal of a --rate that differs from the input file's, or nothing when they agree: a render
// does not resample, so --rate can only confirm the file's rate.
std::optional<std::string> rateMismatch(double requested, int fileRate, const std::filesystem::path& input);

}  // namespace vsthostcli
