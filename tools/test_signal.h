// The bundled default input: a drum-like loop over a slow sine sweep, the same samples on every run
// for a given rate and length, so that renders of it can be compared.
#pragma once

#include <array>
#include <vector>

namespace vsthostcli {

using StereoSignal = std::array<std::vector<float>, 2>;  // left, right

// 120 BPM kick, snare and hi-hat hits (decaying sines and filtered noise from a fixed-seed
// generator) over a logarithmic sweep from 30 Hz to 16 kHz (or 0.45 of the rate, if lower) that
// spans the whole length. Left and right differ a little: the hits sit at slightly different places
// in the stereo image and their noise is not the same on both sides. The loudest peak lands at
// -0.2 dBFS and several others above -1 dBFS.
StereoSignal makeTestSignal(int sampleRate, double seconds);

}  // namespace vsthostcli
