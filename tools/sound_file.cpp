#include "tools/sound_file.h"

#include <array>

namespace vsthostcli {

namespace {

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

std::string lastError(SNDFILE* file) {
  return sf_strerror(file);
}

}  // namespace

std::string_view encodingName(int format) {
  const int encoding = format & SF_FORMAT_SUBMASK;
  for (const EncodingName& entry : kEncodingNames)
    if (entry.encoding == encoding) return entry.name;
  return "other encoding";
}

std::unique_ptr<SoundFileReader> SoundFileReader::open(const std::filesystem::path& path, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    error = lastError(nullptr);
    return nullptr;
  }
  const SoundFileFormat format{info.samplerate, info.channels, static_cast<std::int64_t>(info.frames), info.format};
  return std::unique_ptr<SoundFileReader>(new SoundFileReader(file, format));
}

SoundFileReader::~SoundFileReader() {
  sf_close(file);
}

std::size_t SoundFileReader::read(std::span<float> interleaved) noexcept {
  const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(info.channels));
  const sf_count_t got = sf_readf_float(file, interleaved.data(), frames);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t SoundFileReader::read(std::span<double> interleaved) noexcept {
  const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(info.channels));
  const sf_count_t got = sf_readf_double(file, interleaved.data(), frames);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::string SoundFileReader::error() const {
  return sf_error(file) != SF_ERR_NO_ERROR ? lastError(file) : std::string();
}

std::unique_ptr<FloatWavWriter> FloatWavWriter::create(const std::filesystem::path& path, int sampleRate, int channels,
                                                       std::string& error) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    error = lastError(nullptr);
    return nullptr;
  }
  // The peak chunk carries the time of writing, so the same audio would not give the same bytes.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  return std::unique_ptr<FloatWavWriter>(new FloatWavWriter(file, channels));
}

FloatWavWriter::~FloatWavWriter() {
  if (file != nullptr) sf_close(file);
}

bool FloatWavWriter::write(std::span<const float> interleaved) noexcept {
  const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
  return file != nullptr && sf_writef_float(file, interleaved.data(), frames) == frames;
}

bool FloatWavWriter::write(std::span<const double> interleaved) noexcept {
  const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
  return file != nullptr && sf_writef_double(file, interleaved.data(), frames) == frames;
}

bool FloatWavWriter::close(std::string& error) {
  if (file == nullptr) return true;
  const int result = sf_close(file);
  file = nullptr;
  if (result == 0) return true;
  error = sf_error_number(result);
  return false;
}

std::string FloatWavWriter::error() const {
  return lastError(file);
}

}  // namespace vsthostcli
