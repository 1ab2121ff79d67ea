/*
 * Wraps libsndfile for the command-line tools. Readers open input files with reasons a user can
 * follow, and note any header length mismatch from libsndfile's log at open time. The output side
 * picks a format from the file name's extension and checks it with libsndfile. A SoundFileOutput
 * writes to a partial file and commits it once complete, decoding lossy results back to measure
 * them. Size limits per container and the messages render refuses or warns with round it off.
 */
#include "tools/sound_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>

#include "platform/files/missing_file.h"
#include "tools/command_line.h"

namespace vsthostcli {

namespace {

// Names keyed by libsndfile's subformat bits.
struct EncodingName {
  int encoding;
  std::string_view name;
};

constexpr std::array<EncodingName, 7> kEncodingNames{{
    {SF_FORMAT_PCM_S8, "8-bit integer"},
    {SF_FORMAT_PCM_U8, "8-bit unsigned integer"},
    {SF_FORMAT_PCM_16, "16-bit integer"},
    {SF_FORMAT_PCM_24, "24-bit integer"},
    {SF_FORMAT_PCM_32, "32-bit integer"},
    {SF_FORMAT_FLOAT, "32-bit float"},
    {SF_FORMAT_DOUBLE, "64-bit float"},
}};

// The extensions render and make-test-signal write, in the order a refusal lists them.
constexpr std::array<OutputFormat, 12> kOutputFormats{{
    {".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "32-bit float"},
    {".w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, "32-bit float Wave64"},
    {".rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, "32-bit float RF64"},
    {".aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "32-bit float AIFF-C"},
    {".aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "32-bit float AIFF-C"},
    {".caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, "32-bit float CAF"},
    {".au", SF_FORMAT_AU | SF_FORMAT_FLOAT, "32-bit float AU"},
    {".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "24-bit integer FLAC"},
    {".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis"},
    {".oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis"},
    {".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, "Ogg Opus"},
    {".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "MP3"},
}};

struct SampleSize {
  int encoding;
  std::int64_t bytes;
};
constexpr std::array<SampleSize, 7> kSampleSizes{{
    {SF_FORMAT_PCM_S8, 1},
    {SF_FORMAT_PCM_U8, 1},
    {SF_FORMAT_PCM_16, 2},
    {SF_FORMAT_PCM_24, 3},
    {SF_FORMAT_PCM_32, 4},
    {SF_FORMAT_FLOAT, 4},
    {SF_FORMAT_DOUBLE, 8},
}};

// What a frame takes in a file of the format, where every sample takes a fixed number of bytes;
// nothing for FLAC and the lossy codecs, whose files take what the samples' content compresses to.
std::optional<std::int64_t> bytesPerFrame(const OutputFormat& format, int channels) {
  // Checked first because FLAC's PCM_24 subformat would otherwise match the 3-byte entry; the
  // Vorbis, Opus and MPEG subformats have no entry and also give nothing.
  if ((format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) return std::nullopt;
  const auto sampleSize = std::find_if(kSampleSizes.begin(), kSampleSizes.end(), [&format](const SampleSize& size) {
    return size.encoding == (format.format & SF_FORMAT_SUBMASK);
  });
  if (sampleSize == kSampleSizes.end()) return std::nullopt;
  // 24-bit stereo gives 3 * 2 = 6 bytes; max() keeps the result above zero for a zero channel
  // count, since maxFrames divides by it.
  return sampleSize->bytes * std::max<std::int64_t>(channels, 1);
}

// How far the header of a container counts what the file holds, where that is less than 64 bits.
enum class HeaderCount { Bytes32, Frames36 };
// Bytes32 headers count bytes in 32 bits; Frames36 counts frames in 36 bits. Containers not listed
// count in 64 bits.
struct ContainerCount {
  int container;
  HeaderCount count;
};
constexpr std::array<ContainerCount, 4> kContainerCounts{{
    {SF_FORMAT_WAV, HeaderCount::Bytes32},
    {SF_FORMAT_AIFF, HeaderCount::Bytes32},
    {SF_FORMAT_AU, HeaderCount::Bytes32},
    {SF_FORMAT_FLAC, HeaderCount::Frames36},
}};
// What the header and the chunks besides the samples take, with room to spare.
constexpr std::int64_t kHeaderRoom = 1024;

// With nullptr, libsndfile reports the error of the last failed sf_open.
std::string lastError(SNDFILE* file) {
  return sf_strerror(file);
}

// Why libsndfile could not open a file, in our words: its own are written for programmers ("System
// error : No such file or directory.").
struct OpenFailure {
  int code;
  std::string_view reason;
};
constexpr std::array<OpenFailure, 3> kOpenFailures{{
    {SF_ERR_UNRECOGNISED_FORMAT, "not a sound file in a format libsndfile reads"},
    {SF_ERR_MALFORMED_FILE, "a sound file whose contents do not match its format (damaged?)"},
    {SF_ERR_UNSUPPORTED_ENCODING, "a sound file in an encoding libsndfile does not read"},
}};
constexpr std::string_view kSystemErrorPrefix = "System error : ";

// Known codes get the table's wording; anything else is libsndfile's text with the system-error
// prefix and the final period removed and the first letter lower-cased.
std::string openFailure() {
  const int code = sf_error(nullptr);
  for (const OpenFailure& failure : kOpenFailures)
    if (failure.code == code) return std::string(failure.reason);
  std::string text = lastError(nullptr);
  // The system's reason, without libsndfile's frame: "no such file or directory".
  if (text.starts_with(kSystemErrorPrefix)) text.erase(0, kSystemErrorPrefix.size());
  if (text.ends_with('.')) text.pop_back();
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// libsndfile fixes a header that claims more than the file holds and only says so in its log.
constexpr std::array<std::string_view, 3> kLengthMismatchSigns{"(should be ", "> file length",
                                                               "not equal to frame count"};

// Returns the first log line containing any of the signs, or an empty string when none does; the
// zeroed buffer keeps the log text terminated.
std::string lengthMismatchIn(SNDFILE* file) {
  std::array<char, 8192> log{};
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  std::string_view rest(log.data());
  while (!rest.empty()) {
    // find gives npos on the last line without a newline; min() then takes the rest as that line.
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    for (const std::string_view sign : kLengthMismatchSigns)
      if (line.find(sign) != std::string_view::npos) return std::string(line);
    // end + 1 steps past the newline; min() keeps the step in range on the last line.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return {};
}

bool isIntegerEncoding(int format) {
  const int encoding = format & SF_FORMAT_SUBMASK;
  // libsndfile numbers its PCM subformats consecutively from PCM_S8 to PCM_U8, so this range
  // covers 8- to 32-bit integers; float, double and the codecs fall outside.
  return encoding >= SF_FORMAT_PCM_S8 && encoding <= SF_FORMAT_PCM_U8;
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The levels of each channel of what a sound file holds, as libsndfile decodes it; nothing, with
// the reason in error, when it cannot be read.
std::optional<std::vector<LevelMeter>> channelLevels(const std::filesystem::path& path, std::string& error) {
  // Decodes in 4096-frame float blocks, copying each channel out of the interleaved block before
  // metering it.
  const auto reader = SoundFileReader::open(path, error);
  if (!reader) return std::nullopt;
  const auto channels = static_cast<std::size_t>(reader->format().channels);
  constexpr std::size_t kBlockFrames = 4096;
  std::vector<float> block(kBlockFrames * channels);
  std::vector<float> side(kBlockFrames);
  std::vector<LevelMeter> meters(channels, LevelMeter(Overs::Kept));
  while (const std::size_t frames = reader->read(std::span<float>(block))) {
    for (std::size_t c = 0; c < channels; ++c) {
      for (std::size_t i = 0; i < frames; ++i) side[i] = block[i * channels + c];
      meters[c].add(std::span<const float>(side.data(), frames));
    }
  }
  // Empty after a clean end of file.
  error = reader->error();
  if (!error.empty()) return std::nullopt;
  return meters;
}

}  // namespace

std::string_view encodingName(int format) {
  const int encoding = format & SF_FORMAT_SUBMASK;
  for (const EncodingName& entry : kEncodingNames)
    if (entry.encoding == encoding) return entry.name;
  return "other encoding";
}

std::unique_ptr<SoundFileReader> SoundFileReader::open(const std::filesystem::path& path, std::string& error) {
  // For a folder libsndfile would only say that it does not know the format.
  error = files::missingFileReason(path, "sound file");
  if (!error.empty()) return nullptr;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    error = openFailure();
    return nullptr;
  }
  // frames is what the header announces, which may be more than the file holds.
  const SoundFileFormat format{info.samplerate, info.channels, static_cast<std::int64_t>(info.frames), info.format};
  // The log is read right after opening, before any read adds to it.
  return std::unique_ptr<SoundFileReader>(new SoundFileReader(file, format, lengthMismatchIn(file)));
}

SoundFileReader::~SoundFileReader() {
  sf_close(file);
}

std::size_t SoundFileReader::read(std::span<float> interleaved) noexcept {
  // Whole frames only: a span whose size is not a multiple of the channel count leaves the
  // remainder untouched. 0 means either end of file or an error; error() tells which.
  const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(info.channels));
  const sf_count_t got = sf_readf_float(file, interleaved.data(), frames);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t SoundFileReader::read(std::span<double> interleaved) noexcept {
  const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(info.channels));
  const sf_count_t got = sf_readf_double(file, interleaved.data(), frames);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool SoundFileReader::seek(std::int64_t frame) noexcept {
  // True only when libsndfile landed on the requested frame.
  return sf_seek(file, static_cast<sf_count_t>(frame), SEEK_SET) == static_cast<sf_count_t>(frame);
}

std::string SoundFileReader::error() const {
  // Empty while no error is set.
  return sf_error(file) != SF_ERR_NO_ERROR ? lastError(file) : std::string();
}

Overs oversIn(const OutputFormat& format) noexcept {
  // Integer encodings clip overs at full scale; float encodings keep them.
  return isIntegerEncoding(format.format) ? Overs::Clipped : Overs::Kept;
}

bool isLossy(const OutputFormat& format) noexcept {
  const int container = format.format & SF_FORMAT_TYPEMASK;
  // OGG covers both Vorbis and Opus.
  return container == SF_FORMAT_OGG || container == SF_FORMAT_MPEG;
}

// The first table entry, ".wav".
const OutputFormat& floatWavFormat() noexcept { return kOutputFormats.front(); }

// Examples: 32-bit float WAV stereo gives (4294967295 - 1024) / 8 = 536870783 frames; FLAC gives
// 2^36 - 1 frames; W64, RF64, CAF, Ogg and MP3 give the 64-bit maximum divided by the frame size,
// or by 1 for codecs.
std::int64_t maxFrames(const OutputFormat& format, int channels) noexcept {
  // Compressed: the samples take no fixed number of bytes.
  const std::int64_t frameBytes = bytesPerFrame(format, channels).value_or(1);
  const auto counted =
      std::find_if(kContainerCounts.begin(), kContainerCounts.end(),
                   [&format](const ContainerCount& c) { return c.container == (format.format & SF_FORMAT_TYPEMASK); });
  if (counted == kContainerCounts.end()) return std::numeric_limits<std::int64_t>::max() / frameBytes;
  if (counted->count == HeaderCount::Frames36) return (std::int64_t{1} << 36) - 1;
  return (std::int64_t{std::numeric_limits<std::uint32_t>::max()} - kHeaderRoom) / frameBytes;
}

std::optional<std::int64_t> uncompressedFileBytes(const OutputFormat& format, int channels,
                                                  std::int64_t frames) noexcept {
  const auto frameBytes = bytesPerFrame(format, channels);
  if (!frameBytes) return std::nullopt;
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  // Saturates at the 64-bit maximum instead of overflowing.
  if (frames > (kMost - kHeaderRoom) / *frameBytes) return kMost;
  return frames * *frameBytes + kHeaderRoom;
}

std::optional<OutputFormat> outputFormatFor(const std::filesystem::path& path, std::string& error) {
  // Case-insensitive: "take.WAV" matches ".wav". The first matching entry wins.
  const std::string extension = lowerCase(path.extension().string());
  for (const OutputFormat& format : kOutputFormats)
    if (format.extension == extension) return format;
  // Lists every extension in table order.
  error = path.string() + ": the name does not tell a sound format libsndfile writes; end it in";
  for (const OutputFormat& format : kOutputFormats) {
    error += ' ';
    error += format.extension;
  }
  return std::nullopt;
}

bool canWrite(const OutputFormat& format, int sampleRate, int channels, std::string& error) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = format.format;
  // Checks the combination without creating any file.
  if (sf_format_check(&info) == SF_TRUE) return true;
  error = "libsndfile cannot write " + std::string(format.description) + " (" + std::string(format.extension) +
          ") at " + std::to_string(sampleRate) + " Hz with " + std::to_string(channels) + " channels";
  return false;
}

std::unique_ptr<SoundFileWriter> SoundFileWriter::create(const std::filesystem::path& path, const OutputFormat& format,
                                                         int sampleRate, int channels, std::string& error) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = format.format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    error = openFailure();
    return nullptr;
  }
  // The peak chunk carries the time of writing, so the same audio would not give the same bytes.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  // Without it an over wraps round to the opposite sign instead of stopping at full scale.
  if (oversIn(format) == Overs::Clipped) sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // Writing and closing go through this object; after close its handle is null.
  return std::unique_ptr<SoundFileWriter>(new SoundFileWriter(file, channels));
}

SoundFileWriter::~SoundFileWriter() {
  if (file != nullptr) sf_close(file);
}

bool SoundFileWriter::write(std::span<const float> interleaved) noexcept {
  const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
  // False once closed, and when libsndfile writes fewer frames than given.
  return file != nullptr && sf_writef_float(file, interleaved.data(), frames) == frames;
}

bool SoundFileWriter::write(std::span<const double> interleaved) noexcept {
  const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
  return file != nullptr && sf_writef_double(file, interleaved.data(), frames) == frames;
}

bool SoundFileWriter::close(std::string& error) {
  // A second close returns true and does nothing.
  if (file == nullptr) return true;
  const int result = sf_close(file);
  file = nullptr;
  if (result == 0) return true;
  error = sf_error_number(result);
  return false;
}

std::string SoundFileWriter::error() const {
  return lastError(file);
}

std::unique_ptr<SoundFileOutput> SoundFileOutput::create(const std::filesystem::path& target,
                                                         const OutputFormat& format, int sampleRate, int channels,
                                                         std::string& error) {
  // Checked before anything is created, so an unsupported combination leaves no partial file
  // behind.
  if (!canWrite(format, sampleRate, channels, error)) return nullptr;
  auto partial = std::make_unique<PartialFile>(target);
  // libsndfile writes to the partial file's path, not to the target.
  auto writer = SoundFileWriter::create(partial->path(), format, sampleRate, channels, error);
  if (!writer) return nullptr;
  return std::unique_ptr<SoundFileOutput>(new SoundFileOutput(std::move(partial), std::move(writer), isLossy(format)));
}

// Closes the writer first so libsndfile finishes the file; for lossy formats then decodes it back
// and keeps its levels; only then calls the partial file's commit. Any failure returns false
// before that commit.
bool SoundFileOutput::commit(std::string& error) {
  if (!writer->close(error)) return false;
  if (lossy) {
    auto levels = channelLevels(partial->path(), error);
    if (!levels) {
      error = "cannot read it back: " + error;
      return false;
    }
    decoded = std::move(*levels);
  }
  return partial->commit(error);
}

std::optional<OutputFormat> renderOutputFormat(const std::filesystem::path& input, const std::filesystem::path& output,
                                               std::string& error, std::span<const CommandInput> loaded) {
  // Neither the input file nor any loaded file may be the output.
  std::vector<CommandInput> inputs{{input, "the input file"}};
  inputs.insert(inputs.end(), loaded.begin(), loaded.end());
  if (auto refusal = inputOverwriteRefusal(output, inputs, "render")) {
    error = std::move(*refusal);
    return std::nullopt;
  }
  if (auto refusal = outputFolderRefusal(output, "render")) {
    error = std::move(*refusal);
    return std::nullopt;
  }
  // The extension is checked only after both refusals.
  return outputFormatFor(output, error);
}

std::optional<std::string> cutShortWarning(const std::filesystem::path& input, const SoundFileReader& reader,
                                           std::int64_t framesRead, std::int64_t outputFrames) {
  const std::string& headerNote = reader.lengthMismatch();
  // No warning when every announced frame was read and the log noted no mismatch.
  if (framesRead >= reader.format().frames && headerNote.empty()) return std::nullopt;
  std::string warning = input.string() + " looks cut short";
  if (!headerNote.empty()) warning += " (its header announces more: \"" + headerNote + "\")";
  warning += "; " + formatNumber(framesRead) + " frames could be read, and the output has ";
  // Example: a header announcing 48000 frames of which 40000 could be read, rendered to 40000
  // frames, ends in "40000 frames could be read, and the output has as many".
  if (outputFrames == framesRead) return warning + "as many";
  return warning + formatNumber(outputFrames) + ", rendered from silence past them";
}

std::optional<std::string> channelCountRefusal(int channels, const std::filesystem::path& input) {
  // Counts from 1 to kMaxRenderChannels pass.
  if (channels >= 1 && channels <= kMaxRenderChannels) return std::nullopt;
  return input.string() + " has " + std::to_string(channels) + " channels; render takes mono or stereo files";
}

std::optional<std::string> rateMismatch(double requested, int fileRate, const std::filesystem::path& input) {
  // Exact comparison: "--rate 44100" matches a 44100 Hz file, "44100.5" does not.
  if (requested == static_cast<double>(fileRate)) return std::nullopt;
  char buffer[64];
  // to_chars writes the shortest form that reads back as the same double: 48000.0 gives "48000".
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, requested);
  return "--rate " + std::string(buffer, written.ptr) + " does not match the " + std::to_string(fileRate) + " Hz of " +
         input.string() + "; render does not resample, so --rate can only confirm the file's rate";
}

}  // namespace vsthostcli
