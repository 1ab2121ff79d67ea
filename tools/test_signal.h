// The bundled default input: a drum-like loop over a slow sine sweep, the same samples on every run
// for a given rate and length, so that renders of it can be compared.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace vsthostcli {

// 120 BPM kick, snare and hi-hat hits (decaying sines and filtered noise from a fixed-seed
// generator) over a logarithmic sweep from 30 Hz to 16 kHz (or 0.45 of the rate, if lower) that
// spans the whole length. Left and right differ a little: the hits sit at slightly different places
// in the stereo image and their noise is not the same on both sides. The loudest peak lands at
// -0.2 dBFS and several others above -1 dBFS.
//
// Made a block at a time, so that any length takes the same memory. The level that puts the peak
// there is found by making the whole signal once beforehand, at the first read.
class TestSignal {
 public:
  static constexpr std::size_t kChannels = 2;  // left, right

  TestSignal(int sampleRate, double seconds);
  ~TestSignal();
  TestSignal(const TestSignal&) = delete;
  TestSignal& operator=(const TestSignal&) = delete;

  std::size_t frames() const noexcept { return length; }
  // The next frames as interleaved left and right samples, as many as fit; 0 at the end.
  std::size_t read(std::span<float> interleaved);

 private:
  struct Source;
  double rate;
  std::size_t length;
  std::unique_ptr<Source> source;
};

using StereoSignal = std::array<std::vector<float>, 2>;  // left, right

// The whole signal at once, for short ones.
StereoSignal makeTestSignal(int sampleRate, double seconds);

}  // namespace vsthostcli
