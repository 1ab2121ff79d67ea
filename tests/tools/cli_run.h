// vst-host run as a person runs it, and the sound files it reads and writes.
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/cli.h"

namespace toolstest {

using testsupport::CliRun;
using testsupport::runCli;
using testsupport::shellQuoted;

// Quotes a path for the shell command lines that the tests build.
inline std::string quoted(const std::filesystem::path& path) {
  return shellQuoted(path.string());
}

struct SoundData {
  int sampleRate = 0;
  int channels = 0;
  int format = 0;
  std::vector<float> samples;  // interleaved, as libsndfile reads them

  // Zero channels give zero frames instead of a division by zero, and a trailing partial frame is
  // not counted.
  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  // Samples are interleaved, so frame 3 of channel 1 in stereo is samples[3 * 2 + 1], the eighth
  // value.
  float at(std::size_t frame, int channel) const {
    return samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
  }
};

// Empty (no channels) when the file cannot be read.
inline SoundData readSound(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // An unreadable file gives a default SoundData, whose channels and frames() are both 0.
  if (file == nullptr) return {};
  SoundData data{info.samplerate, info.channels, info.format,
                 std::vector<float>(static_cast<std::size_t>(info.frames * info.channels))};
  // The buffer is sized for the frames the header reports, then cut to what sf_readf_float
  // actually returned.
  data.samples.resize(static_cast<std::size_t>(sf_readf_float(file, data.samples.data(), info.frames) * info.channels));
  sf_close(file);
  return data;
}

inline bool writeSound(const std::filesystem::path& path, int format, int sampleRate, int channels,
                       const std::vector<float>& interleaved) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  // Integer division drops any samples that do not fill a whole frame.
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
  const bool complete = sf_writef_float(file, interleaved.data(), frames) == frames;
  // sf_close is the left operand, so the file is closed even when the write came up short.
  return sf_close(file) == 0 && complete;
}

inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A stand-in command that appends its name and arguments to the log and answers with `answer`.
inline void writeStandIn(const std::filesystem::path& folder, const std::string& name, const std::string& answer,
                         const std::filesystem::path& log) {
  const std::filesystem::path path = folder / name;
  // The script logs its name and arguments, then runs the answer as its last line, such as exit 1.
  std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $*\" >> " << shellQuoted(log.string()) << "\n"
                      << answer << "\n";
  // Replaces the permissions with owner read, write and execute so that the script can run.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace toolstest
