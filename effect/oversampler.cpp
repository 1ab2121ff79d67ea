#include "effect/oversampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <numbers>
#include <utility>

namespace {

struct UpMode {
  int flag;
  int latency;
  int taps;  // 0: polynomial
  HalfBandWindow window;
  int age;
};

// In priority order. An N-tap half-band FIR reads (N + 1) / 2 past inputs, and passes the one in the
// middle of them through unfiltered.
constexpr std::array<UpMode, 4> kUpModes = {{
    {Oversampler::kPolynomial, 2, 0, HalfBandWindow::kBlackman, 1},
    {Oversampler::kFir63, 15, 63, HalfBandWindow::kBlackman, 16},
    {Oversampler::kFir127, 31, 127, HalfBandWindow::kHann, 32},
    {Oversampler::kFir255, 63, 255, HalfBandWindow::kBlackman, 64},
}};

struct DownMode {
  int flag;
  int latency;
  int postDelayAge;
};

constexpr std::array<DownMode, 3> kDownModes = {{
    {Oversampler::kDecimate, 2, 0},
    {Oversampler::kFirDecimator, 63, 64},
    {Oversampler::kDecimateDelayed, 1, 1},
}};

constexpr int kDecimatorTaps = 255;
constexpr int kDecimatorPairs = (kDecimatorTaps + 1) / 4;
// Age of the sample under the centre tap, counted from the newest sample before a pair is stored.
constexpr int kDecimatorCentreAge = 2 * kDecimatorPairs;

// sin(pi i / 2) leaves rounding residue rather than 0 at even offsets; flushing it keeps those taps
// exactly 0, which is what lets the filter loops skip them.
constexpr double kTapFloor = 1e-16;

double halfBandWindow(HalfBandWindow window, int offset, int taps) noexcept {
  const double phase = 2.0 * std::numbers::pi * offset / taps;
  switch (window) {
    case HalfBandWindow::kBlackman:
      return 0.42 + 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase);
    case HalfBandWindow::kHann:
      return 0.5 + 0.5 * std::cos(phase);
  }
  return 1.0;
}

// Cubic (four-point Lagrange) value halfway between x[n - 2] and x[n - 1], from newest = x[n],
// previous = x[n - 1], older = x[n - 2] and oldest = x[n - 3].
double cubicMidpoint(double newest, double previous, double older, double oldest) noexcept {
  const double a = previous;
  const double b = newest;
  const double c = older;
  const double d = oldest / 2.0;
  return a + 0.25 * (b - 2.5 * a + 2.0 * c - d) + 0.125 * (d + 1.5 * a - 0.5 * b - 1.5 * c) +
         0.5 * (0.5 * c - 0.5 * b);
}

// Independent sums the FIR loops keep at once: each waits for its previous addition, and four vectors
// of them (at least 16 sums) keep both adders busy.
constexpr int vectorsPerChunk(int lanes) noexcept {
  return std::max(4, 16 / lanes);
}
// Outputs of the widest chunk (eight lanes); buffers are padded to whole chunks of it, which are whole
// chunks of every narrower width too.
constexpr int kLanesPerChunk = vectorsPerChunk(8) * 8;
constexpr int kTapPadding = 8;

// Outputs the chunks compute for count requested ones; the inputs beyond count that they read must be 0.
constexpr int paddedLength(int count) noexcept {
  return (count + kLanesPerChunk - 1) / kLanesPerChunk * kLanesPerChunk;
}

typedef double TwoDoubles __attribute__((vector_size(2 * sizeof(double))));
typedef double FourDoubles __attribute__((vector_size(4 * sizeof(double))));
typedef double EightDoubles __attribute__((vector_size(8 * sizeof(double))));

// out[k] = sum over j of taps[j] * (forward[k + j] + backward[k - j]), added up from 0 in the order of j,
// for k < count rounded up to whole chunks: callers pad their buffers, and taps to pairs + kTapPadding. Outputs run across the vector
// lanes, so each one sees exactly the operations of the scalar loop.
template <typename Vector, int Lanes = sizeof(Vector) / sizeof(double), std::size_t... Lane>
[[gnu::always_inline]] inline void pairSumsWith(const double* taps, int pairs, const double* forward,
                                                const double* backward, double* out, int count,
                                                std::index_sequence<Lane...>) noexcept {
  constexpr int kVectors = vectorsPerChunk(Lanes);
  for (int k = 0; k < count; k += kVectors * Lanes) {
    Vector sum[kVectors] = {};
    for (int j = 0; j < pairs; ++j) {
      // taps[j] in every lane, as one broadcast: the taps after it are read and ignored.
      Vector head;
      std::memcpy(&head, taps + j, sizeof head);
      const Vector tap = __builtin_shufflevector(head, head, ((void)Lane, 0)...);
      for (int v = 0; v < kVectors; ++v) {
        Vector newer;
        Vector older;
        std::memcpy(&newer, forward + k + v * Lanes + j, sizeof newer);
        std::memcpy(&older, backward + k + v * Lanes - j, sizeof older);
        sum[v] += tap * (newer + older);
      }
    }
    std::memcpy(out + k, sum, sizeof sum);
  }
}

void pairSumsSse2(const double* taps, int pairs, const double* forward, const double* backward, double* out,
                  int count) noexcept {
  pairSumsWith<TwoDoubles>(taps, pairs, forward, backward, out, count, std::make_index_sequence<2>{});
}

[[gnu::target("avx2")]] void pairSumsAvx2(const double* taps, int pairs, const double* forward, const double* backward,
                                          double* out, int count) noexcept {
  pairSumsWith<FourDoubles>(taps, pairs, forward, backward, out, count, std::make_index_sequence<4>{});
}

// The same sums for AVX-512, where a load that is not aligned to 64 bytes always straddles two cache
// lines and costs two loads: forward must be 64-byte aligned and pairs a multiple of 8. The forward
// window at pair j = 8a + b is cut from the aligned vectors at a and a + 1 with one lane shift, so only
// the backward windows are loaded unaligned. Each output still takes exactly the scalar loop's
// operations in the order of j.
template <int B>
[[gnu::target("avx512f"), gnu::always_inline]] inline EightDoubles shiftedBy(EightDoubles low, EightDoubles high) noexcept {
  if constexpr (B == 0)
    return low;
  else
    // As an instruction of its own: a generic shuffle may be turned back into the unaligned load.
    return reinterpret_cast<EightDoubles>(
        _mm512_alignr_epi64(reinterpret_cast<__m512i>(high), reinterpret_cast<__m512i>(low), B));
}

template <int Vectors, int B>
[[gnu::target("avx512f"), gnu::always_inline]] inline void alignedPairStep(const EightDoubles* aligned, double tapValue,
                                                   const double* backward, EightDoubles* sum) noexcept {
  const EightDoubles tap = {tapValue, tapValue, tapValue, tapValue, tapValue, tapValue, tapValue, tapValue};
  for (int v = 0; v < Vectors; ++v) {
    EightDoubles older;
    std::memcpy(&older, backward + 8 * v - B, sizeof older);
    sum[v] += tap * (shiftedBy<B>(aligned[v], aligned[v + 1]) + older);
  }
}

template <int Vectors, std::size_t... B>
[[gnu::target("avx512f"), gnu::always_inline]] inline void alignedPairChunk(const double* taps, int pairs, const double* forward,
                                                    const double* backward, double* out,
                                                    std::index_sequence<B...>) noexcept {
  EightDoubles sum[Vectors] = {};
  for (int a = 0; a < pairs; a += 8) {
    EightDoubles aligned[Vectors + 1];
    for (int v = 0; v <= Vectors; ++v) std::memcpy(&aligned[v], forward + a + 8 * v, sizeof aligned[v]);
    (alignedPairStep<Vectors, static_cast<int>(B)>(aligned, taps[a + B], backward - a, sum), ...);
  }
  std::memcpy(out, sum, sizeof sum);
}

// Predictive commoning would carry the backward windows that the next eight pairs read again across
// the loop, far more of them than there are registers.
[[gnu::target("avx512f"), gnu::optimize("no-predictive-commoning")]] void pairSumsAlignedAvx512(const double* taps, int pairs, const double* forward,
                                                     const double* backward, double* out, int count) noexcept {
  constexpr int kVectors = 4;
  int k = 0;
  for (; k + 8 * kVectors <= count; k += 8 * kVectors)
    alignedPairChunk<kVectors>(taps, pairs, forward + k, backward + k, out + k, std::make_index_sequence<8>{});
  for (; k < count; k += 8)
    alignedPairChunk<1>(taps, pairs, forward + k, backward + k, out + k, std::make_index_sequence<8>{});
}

using PairSums = void (*)(const double*, int, const double*, const double*, double*, int) noexcept;

// forward must be 64-byte aligned and pairs a multiple of 8.
PairSums pairSums(Oversampler::Vectorisation v) noexcept {
  switch (v) {
    case Oversampler::Vectorisation::kAvx512: return pairSumsAlignedAvx512;
    case Oversampler::Vectorisation::kAvx2: return pairSumsAvx2;
    case Oversampler::Vectorisation::kSse2: break;
  }
  return pairSumsSse2;
}

Oversampler::Vectorisation widestSupported() noexcept {
  for (const auto v : {Oversampler::Vectorisation::kAvx512, Oversampler::Vectorisation::kAvx2})
    if (Oversampler::supports(v)) return v;
  return Oversampler::Vectorisation::kSse2;
}

constexpr int kUpPairsMax = 64;
constexpr int kDecimatorHistory = SampleHistory::kSize;

}  // namespace

void SampleHistory::copyNewest(int count, double* out) const noexcept {
  std::memcpy(out, newest() - (count - 1), static_cast<std::size_t>(count) * sizeof(double));
}

void SampleHistory::pushAll(const double* x, int n) noexcept {
  if (n <= 0) return;
  // Samples older than the last kSize would be overwritten before anyone read them.
  const int skipped = std::max(n - kSize, 0);
  const int start = (newestIndex + 1 + skipped) & (kSize - 1);
  const int kept = n - skipped;
  const int firstRun = std::min(kept, kSize - start);
  const auto copy = [&](const double* from, int count, int to) {
    std::memcpy(samples.data() + to, from, static_cast<std::size_t>(count) * sizeof(double));
    std::memcpy(samples.data() + to + kSize, from, static_cast<std::size_t>(count) * sizeof(double));
  };
  copy(x + skipped, firstRun, start);
  copy(x + skipped + firstRun, kept - firstRun, 0);
  newestIndex = (newestIndex + n) & (kSize - 1);
}

bool Oversampler::supports(Vectorisation v) noexcept {
  __builtin_cpu_init();
  switch (v) {
    case Vectorisation::kAvx512: return __builtin_cpu_supports("avx512f") != 0;
    case Vectorisation::kAvx2: return __builtin_cpu_supports("avx2") != 0;
    case Vectorisation::kSse2: break;
  }
  return true;
}

void Oversampler::setVectorisation(Vectorisation v) noexcept {
  if (supports(v)) vectorWidth = v;
}

void designHalfBand(std::span<double> taps, HalfBandWindow window, double gain) noexcept {
  const int count = static_cast<int>(taps.size());
  const int centre = (count - 1) / 2;
  // Both windows are exactly 1 at the centre, but Blackman's terms do not add up to 1 in binary.
  taps[centre] = gain * 0.5;
  for (int i = 1; i <= centre; ++i) {
    const double ideal = std::sin(std::numbers::pi * i / 2.0) / ((count + 1) * std::sin(std::numbers::pi * i / count));
    double tap = ideal * halfBandWindow(window, i, count);
    if (std::fabs(tap) < kTapFloor) tap = 0.0;
    taps[centre + i] = gain * tap;
    taps[centre - i] = gain * tap;
  }
}

Oversampler::Oversampler(int modeFlags) noexcept : flags(modeFlags), vectorWidth(widestSupported()) {
  const auto up = std::find_if(kUpModes.begin(), kUpModes.end(), [&](const UpMode& m) { return flags & m.flag; });
  if (up != kUpModes.end()) {
    latency += up->latency;
    upAge = up->age;
    upTapCount = up->taps;
    upKind = up->taps == 0 ? UpKind::kPolynomial : UpKind::kFir;
    if (upKind == UpKind::kFir) {
      const std::span<double> table = up->taps == 63    ? std::span<double>(upTable63)
                                      : up->taps == 127 ? std::span<double>(upTable127)
                                                        : std::span<double>(upTable255);
      // Every other output of the up-sampler is an inserted zero, which halves the level; 2 restores it.
      designHalfBand(table, up->window, 2.0);
    }
  }

  const auto down =
      std::find_if(kDownModes.begin(), kDownModes.end(), [&](const DownMode& m) { return flags & m.flag; });
  if (down != kDownModes.end()) {
    latency += down->latency;
    postDelayAge = down->postDelayAge;
    downKind = down->flag == kDecimate ? DownKind::kDecimate
               : down->flag == kFirDecimator ? DownKind::kFir
                                              : DownKind::kDecimateDelayed;
    if (downKind == DownKind::kFir) designHalfBand(downTable255, HalfBandWindow::kHann, 1.0);
  }

  reset();
}

std::span<const double> Oversampler::upsamplerTaps() const noexcept {
  switch (upTapCount) {
    case 63:
      return upTable63;
    case 127:
      return upTable127;
    case 255:
      return upTable255;
    default:
      return {};
  }
}

std::span<const double> Oversampler::decimatorTaps() const noexcept {
  if (downKind == DownKind::kFir) return downTable255;
  return {};
}

void Oversampler::reset() noexcept {
  upHistory.clear();
  downHistory.clear();
  output.fill(0.0);
  polynomialHistory.fill(0.0);
  heldSample = 0.0;
}

void Oversampler::upsample(double* buffer, int n) noexcept {
  assert(n <= kMaxUpsampleInput);
  n = std::clamp(n, 0, kMaxUpsampleInput);
  const UpKind kind = (flags & kRepeat) != 0 ? UpKind::kNone : upKind;
  if (kind != UpKind::kFir) return upsampleReference(buffer, n);
  upsampleFir(buffer, n, output.data());
  std::copy_n(output.data(), 2 * n, buffer);
}

void Oversampler::upsampleReference(double* buffer, int n) noexcept {
  assert(n <= kMaxUpsampleInput);
  n = std::clamp(n, 0, kMaxUpsampleInput);
  const UpKind kind = (flags & kRepeat) != 0 ? UpKind::kNone : upKind;
  if (kind == UpKind::kFir) {
    upsampleFirReference(buffer, n, output.data());
  } else if (kind == UpKind::kPolynomial) {
    upsamplePolynomial(buffer, n, output.data());
  } else {
    for (int k = 0; k < n; ++k) {
      output[2 * k] = buffer[k];
      output[2 * k + 1] = buffer[k];
    }
  }
  std::copy_n(output.data(), 2 * n, buffer);
}

// Each input yields the value halfway between the inputs of ages upAge + 1 and upAge, then the input
// of age upAge itself: the delay is 2 upAge + 1 samples of the doubled rate.
void Oversampler::upsampleFir(const double* in, int n, double* out) noexcept {
  const double* const centre = upsamplerTaps().data() + upTapCount / 2;
  const int pairs = upAge;
  const int held = 2 * pairs;  // ages 1..2 pairs feed the first output
  // The held history, then the inputs, then zeros the last chunk may read.
  alignas(64) std::array<double, 2 * kUpPairsMax + kMaxUpsampleInput + kLanesPerChunk> line;
  upHistory.copyNewest(held, line.data());
  std::copy_n(in, n, line.data() + held);
  std::fill_n(line.begin() + held + n, paddedLength(n) - n, 0.0);
  std::array<double, kUpPairsMax + kTapPadding> taps{};
  for (int j = 0; j < pairs; ++j) taps[j] = centre[2 * j + 1];

  std::array<double, kMaxUpsampleInput + kLanesPerChunk> sums;
  const double* const newest = line.data() + held;  // newest[k] is in[k]
  pairSums(vectorWidth)(taps.data(), pairs, newest - pairs, newest - pairs - 1, sums.data(), n);
  for (int k = 0; k < n; ++k) {
    out[2 * k] = sums[k];
    out[2 * k + 1] = centre[0] * newest[k - pairs];
  }
  upHistory.pushAll(in, n);
}

void Oversampler::upsampleFirReference(const double* in, int n, double* out) noexcept {
  const double* const centre = upsamplerTaps().data() + upTapCount / 2;
  const int pairs = upAge;
  for (int k = 0; k < n; ++k) {
    upHistory.push(in[k]);
    const double* const x = upHistory.newest();
    double sum = 0.0;
    for (int j = 0; j < pairs; ++j) sum += centre[2 * j + 1] * (x[-(pairs - j)] + x[-(pairs + 1 + j)]);
    out[2 * k] = sum;
    out[2 * k + 1] = centre[0] * x[-pairs];
  }
}

// The interpolated value lies between the two previous inputs, so it is emitted before the previous
// input itself.
void Oversampler::upsamplePolynomial(const double* in, int n, double* out) noexcept {
  auto& h = polynomialHistory;
  for (int k = 0; k < n; ++k) {
    h = {in[k], h[0], h[1], h[2]};
    out[2 * k] = cubicMidpoint(h[0], h[1], h[2], h[3]);
    out[2 * k + 1] = h[1];
  }
}

void Oversampler::downsample(double* buffer, int twoN) noexcept {
  const int n = std::clamp(twoN / 2, 0, kMaxUpsampleInput);
  if (downKind != DownKind::kFir || twoN / 2 > kMaxUpsampleInput) return downsampleReference(buffer, twoN);
  const double* const centre = downTable255.data() + kDecimatorTaps / 2;
  // Only samples at odd ages from the newest of a pair meet the side taps, and only the one under the
  // centre comes from the other phase: split history and input into their two phases, oldest first.
  constexpr int kHeldPairs = kDecimatorHistory / 2;
  std::array<double, kDecimatorHistory> held;
  downHistory.copyNewest(kDecimatorHistory, held.data());
  alignas(64) std::array<double, kHeldPairs + kMaxUpsampleInput + kLanesPerChunk> first;
  std::array<double, kHeldPairs + kMaxUpsampleInput> second;
  for (int i = 0; i < kHeldPairs; ++i) {
    first[i] = held[2 * i];
    second[i] = held[2 * i + 1];
  }
  for (int k = 0; k < n; ++k) {
    first[kHeldPairs + k] = buffer[2 * k];
    second[kHeldPairs + k] = buffer[2 * k + 1];
  }
  std::fill_n(first.begin() + kHeldPairs + n, paddedLength(n) - n, 0.0);

  // Output k reads the pair before its own: the newest sample of age 0 is second[kHeldPairs + k - 1].
  std::array<double, kMaxUpsampleInput + kLanesPerChunk> sums;
  const double* const firstAt = first.data() + kHeldPairs - kDecimatorPairs;
  std::array<double, kDecimatorPairs + kTapPadding> taps{};
  for (int j = 0; j < kDecimatorPairs; ++j) taps[j] = centre[2 * j + 1];
  pairSums(vectorWidth)(taps.data(), kDecimatorPairs, firstAt, firstAt - 1, sums.data(), n);
  downHistory.pushAll(buffer, 2 * n);
  const double* const centreSamples = second.data() + kHeldPairs - kDecimatorPairs - 1;
  for (int k = 0; k < n; ++k) buffer[k] = sums[k] + centre[0] * centreSamples[k];
}

void Oversampler::downsampleReference(double* buffer, int twoN) noexcept {
  const int n = std::max(twoN, 0) / 2;
  if (downKind != DownKind::kFir) {
    for (int k = 0; k < n; ++k) buffer[k] = buffer[2 * k];
    return;
  }
  const double* const centre = downTable255.data() + kDecimatorTaps / 2;
  for (int k = 0; k < n; ++k) {
    // Read before storing the pair: the oldest sample needed is 255 samples older than the newest
    // stored, which is as far back as the history reaches.
    const double* const u = downHistory.newest();
    double sum = 0.0;
    for (int j = 0; j < kDecimatorPairs; ++j)
      sum += centre[2 * j + 1] * (u[-(kDecimatorCentreAge - 1 - 2 * j)] + u[-(kDecimatorCentreAge + 1 + 2 * j)]);
    const double even = buffer[2 * k];
    const double odd = buffer[2 * k + 1];
    buffer[k] = sum + centre[0] * u[-kDecimatorCentreAge];
    downHistory.push(even);
    downHistory.push(odd);
  }
}

// While oversampling is off the filter histories are idle, so they serve as the delay lines.
void Oversampler::preDelay(double* buffer, int n) noexcept {
  delayThrough(upHistory, upAge, buffer, n);
}

void Oversampler::postDelay(double* buffer, int n) noexcept {
  if (downKind == DownKind::kDecimateDelayed) {
    for (int k = 0; k < n; ++k) std::swap(buffer[k], heldSample);
    return;
  }
  delayThrough(downHistory, postDelayAge, buffer, n);
}

// The same as pushing each sample and reading the one of the given age, a run of samples at a time.
void Oversampler::delayThrough(SampleHistory& history, int age, double* buffer, int n) noexcept {
  if (n <= age) {
    // Every sample that comes out is already held: the ages age - 1 down to age - n, oldest first.
    std::array<double, SampleHistory::kSize> out;
    std::memcpy(out.data(), history.newest() - (age - 1), static_cast<std::size_t>(n) * sizeof(double));
    history.pushAll(buffer, n);
    std::copy_n(out.data(), n, buffer);
    return;
  }
  constexpr int kRun = SampleHistory::kSize;
  std::array<double, SampleHistory::kSize + kRun> line;
  for (int done = 0; done < n; done += kRun) {
    const int count = std::min(kRun, n - done);
    history.copyNewest(age, line.data());
    std::copy_n(buffer + done, count, line.data() + age);
    history.pushAll(buffer + done, count);
    std::copy_n(line.data(), count, buffer + done);
  }
}

void Oversampler::preDelayReference(double* buffer, int n) noexcept {
  for (int k = 0; k < n; ++k) {
    upHistory.push(buffer[k]);
    buffer[k] = upHistory.at(upAge);
  }
}

void Oversampler::postDelayReference(double* buffer, int n) noexcept {
  if (downKind == DownKind::kDecimateDelayed) {
    for (int k = 0; k < n; ++k) std::swap(buffer[k], heldSample);
    return;
  }
  for (int k = 0; k < n; ++k) {
    downHistory.push(buffer[k]);
    buffer[k] = downHistory.at(postDelayAge);
  }
}
