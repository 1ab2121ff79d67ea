#include "effect/oversampler.h"

#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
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

typedef double TwoDoubles __attribute__((vector_size(2 * sizeof(double))));
typedef double FourDoubles __attribute__((vector_size(4 * sizeof(double))));
typedef double EightDoubles __attribute__((vector_size(8 * sizeof(double))));

// What the filters make of their sums, written where the outputs belong: the up-sampler puts sum k at
// out[2k] and the centre tap's product with its input at out[2k + 1]; the decimator adds that product to
// sum k at out[k]. A lane of a vector takes the same operations as the scalar loop.
struct UpsamplerOutputs {
  double* out;
  const double* centreInputs;
  double centreTap;

  // sums[i] is output from + i.
  [[gnu::always_inline]] void finish(const double* sums, int from, int count) const noexcept {
    for (int k = from; k < count; ++k) {
      out[2 * k] = sums[k - from];
      out[2 * k + 1] = centreTap * centreInputs[k];
    }
  }
  [[gnu::target("avx512f"), gnu::always_inline]] void finishEight(int k, __m512d sums) const noexcept {
    const __m512d centre = _mm512_mul_pd(_mm512_set1_pd(centreTap), _mm512_loadu_pd(centreInputs + k));
    _mm512_storeu_pd(out + 2 * k, _mm512_permutex2var_pd(sums, _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0), centre));
    _mm512_storeu_pd(out + 2 * k + 8,
                     _mm512_permutex2var_pd(sums, _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4), centre));
  }
};

struct DecimatorOutputs {
  double* out;
  const double* centreInputs;
  double centreTap;

  [[gnu::always_inline]] void finish(const double* sums, int from, int count) const noexcept {
    for (int k = from; k < count; ++k) out[k] = sums[k - from] + centreTap * centreInputs[k];
  }
  [[gnu::target("avx512f"), gnu::always_inline]] void finishEight(int k, __m512d sums) const noexcept {
    const __m512d centre = _mm512_mul_pd(_mm512_set1_pd(centreTap), _mm512_loadu_pd(centreInputs + k));
    _mm512_storeu_pd(out + k, _mm512_add_pd(sums, centre));
  }
};

// out[k] = sum over j of taps[j] * (forward[k + j] + forward[k - 1 - j]), added up from 0 in the order of j,
// for Vectors vectors of outputs from k = 0: callers pad their buffers and leave the inputs beyond the
// run readable, and taps with eight more.
// Outputs run across the vector lanes, so each one sees exactly the operations of the scalar loop.
template <typename Vector, int Vectors, int Lanes = sizeof(Vector) / sizeof(double), std::size_t... Lane>
[[gnu::always_inline]] inline void pairSumsChunk(const double* taps, int pairs, const double* forward, double* out,
                                                 std::index_sequence<Lane...>) noexcept {
  const double* const backward = forward - 1;
  Vector sum[Vectors] = {};
  for (int j = 0; j < pairs; ++j) {
    // taps[j] in every lane, as one broadcast: the taps after it are read and ignored.
    Vector head;
    std::memcpy(&head, taps + j, sizeof head);
    const Vector tap = __builtin_shufflevector(head, head, ((void)Lane, 0)...);
    for (int v = 0; v < Vectors; ++v) {
      Vector newer;
      Vector older;
      std::memcpy(&newer, forward + v * Lanes + j, sizeof newer);
      std::memcpy(&older, backward + v * Lanes - j, sizeof older);
      sum[v] += tap * (newer + older);
    }
  }
  std::memcpy(out, sum, sizeof sum);
}

// The last chunk of a run, with no more vectors than its outputs need: a short run's time is its chains
// of additions, which vectors nobody reads only lengthen.
template <typename Vector, int Vectors, int Lanes = sizeof(Vector) / sizeof(double)>
[[gnu::always_inline]] inline void lastPairSumsChunk(int vectors, const double* taps, int pairs, const double* forward,
                                                     double* out) noexcept {
  if constexpr (Vectors > 1) {
    if (vectors < Vectors) return lastPairSumsChunk<Vector, Vectors - 1>(vectors, taps, pairs, forward, out);
  }
  pairSumsChunk<Vector, Vectors>(taps, pairs, forward, out, std::make_index_sequence<Lanes>{});
}

// The sums for k < count, rounded up to whole vectors.
template <typename Vector, int Lanes = sizeof(Vector) / sizeof(double)>
[[gnu::always_inline]] inline void pairSumsWith(const double* taps, int pairs, const double* forward, double* out,
                                                int count) noexcept {
  constexpr int kVectors = vectorsPerChunk(Lanes);
  int k = 0;
  for (; k + kVectors * Lanes <= count; k += kVectors * Lanes)
    pairSumsChunk<Vector, kVectors>(taps, pairs, forward + k, out + k, std::make_index_sequence<Lanes>{});
  if (k < count)
    lastPairSumsChunk<Vector, kVectors>((count - k + Lanes - 1) / Lanes, taps, pairs, forward + k, out + k);
}

// The same sums for AVX-512, where a load not aligned to 64 bytes straddles two cache lines and takes
// two of the load unit's slots: with unaligned windows alone the loads, not the adders, set the pace.
// forward must be 64-byte aligned and pairs a multiple of 8. At pair j = 8a + b, the forward window is
// cut by a lane shift from the aligned vectors at a and a + 1; the backward window, which moves the
// other way, is loaded unaligned for b < 4 and cut from aligned vectors for the others, which shares
// the work between the load unit and the shuffles. Each output still takes exactly the scalar loop's
// operations in the order of j.
template <int Shift>
[[gnu::target("avx512f"), gnu::always_inline]] inline EightDoubles shiftedBy(EightDoubles low,
                                                                             EightDoubles high) noexcept {
  if constexpr (Shift == 0)
    return low;
  else
    // An instruction of its own, as a generic shuffle may be turned back into the unaligned load. The
    // masked form keeps every lane; the plain one's undefined source upsets the compiler's warnings.
    return reinterpret_cast<EightDoubles>(_mm512_mask_alignr_epi64(
        reinterpret_cast<__m512i>(low), 0xff, reinterpret_cast<__m512i>(high), reinterpret_cast<__m512i>(low), Shift));
}

// Pair a + B of Vectors vectors of outputs: after[v] holds forward[a + 8v ...], before[v] forward[8v - a - 8 ...].
template <int Vectors, int B>
[[gnu::target("avx512f"), gnu::always_inline]] inline void alignedPairStep(const EightDoubles* after,
                                                                           const EightDoubles* before,
                                                                           const double* backward, double tapValue,
                                                                           EightDoubles* sum) noexcept {
  const EightDoubles tap = {tapValue, tapValue, tapValue, tapValue, tapValue, tapValue, tapValue, tapValue};
  for (int v = 0; v < Vectors; ++v) {
    EightDoubles older;
    if constexpr (B < 4)
      std::memcpy(&older, backward + 8 * v - B, sizeof older);
    else
      older = shiftedBy<7 - B>(before[v], before[v + 1]);
    sum[v] += tap * (shiftedBy<B>(after[v], after[v + 1]) + older);
  }
}

template <int Vectors, std::size_t... B>
[[gnu::target("avx512f"), gnu::always_inline]] inline void alignedPairChunk(const double* taps, int pairs,
                                                                            const double* forward, double* out,
                                                                            std::index_sequence<B...>) noexcept {
  EightDoubles sum[Vectors] = {};
  for (int a = 0; a < pairs; a += 8) {
    EightDoubles after[Vectors + 1];
    EightDoubles before[Vectors + 1];
    for (int v = 0; v <= Vectors; ++v) {
      std::memcpy(&after[v], forward + a + 8 * v, sizeof after[v]);
      std::memcpy(&before[v], forward - a - 8 + 8 * v, sizeof before[v]);
    }
    (alignedPairStep<Vectors, static_cast<int>(B)>(after, before, forward - 1 - a, taps[a + B], sum), ...);
  }
  std::memcpy(out, sum, sizeof sum);
}

// Two vectors of outputs at a time measured fastest: more hold too many windows for the registers.
// g++'s predictive commoning would carry the backward windows that the next eight pairs read again
// across the loop, far more of them than there are registers.
#if defined(__GNUC__) && !defined(__clang__)
#define EMBERLINE_NO_PREDICTIVE_COMMONING gnu::optimize("no-predictive-commoning")
#else
#define EMBERLINE_NO_PREDICTIVE_COMMONING
#endif
[[gnu::target("avx512f"), EMBERLINE_NO_PREDICTIVE_COMMONING]] void pairSumsAlignedAvx512(const double* taps, int pairs,
                                                                                         const double* forward,
                                                                                         double* out,
                                                                                         int count) noexcept {
  assert(reinterpret_cast<std::uintptr_t>(forward) % 64 == 0 && pairs % 8 == 0);
  constexpr int kVectors = 2;
  int k = 0;
  for (; k + 8 * kVectors <= count; k += 8 * kVectors)
    alignedPairChunk<kVectors>(taps, pairs, forward + k, out + k, std::make_index_sequence<8>{});
  for (; k < count; k += 8) alignedPairChunk<1>(taps, pairs, forward + k, out + k, std::make_index_sequence<8>{});
}

// The same sums for blocks of 64 outputs with the lanes eight outputs apart: lane q of sum[r] is output
// 8q + r. Row i of the block, T[i], holds forward[i], forward[i + 8], ... forward[i + 56], so output
// 8q + r takes lane q of T[r + j] + T[r - 1 - j] at pair j, and every window is a whole row. Rows follow
// one another eight apart by a one-lane shift and one new sample, so each pair costs two shuffles for
// sixteen vector adds, where the shifted windows of pairSumsAlignedAvx512 cost about as many shuffles as
// adds. Each output still takes exactly the scalar loop's operations in the order of j.
[[gnu::target("avx512f"), gnu::always_inline]] inline void transpose8x8(EightDoubles* m) noexcept {
  EightDoubles a[8];  // 2 x 2 blocks transposed
  for (int i = 0; i < 8; i += 2) {
    a[i] = __builtin_shufflevector(m[i], m[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
    a[i + 1] = __builtin_shufflevector(m[i], m[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
  }
  EightDoubles b[8];  // 4 x 4 blocks
  for (int h = 0; h < 8; h += 4) {
    for (int i = 0; i < 2; ++i) {
      b[h + i] = __builtin_shufflevector(a[h + i], a[h + i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
      b[h + i + 2] = __builtin_shufflevector(a[h + i], a[h + i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    }
  }
  for (int c = 0; c < 4; ++c) {
    m[c] = __builtin_shufflevector(b[c], b[c + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    m[c + 4] = __builtin_shufflevector(b[c], b[c + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// Pair j = 8a + S of one block. forwardRows[(r + j) % 8] holds T[r + j] and backwardRows[(r - j) % 8]
// holds T[r - 1 - j]; before the pair, the rows that pair j - 1 alone used become the ones j adds.
// Everything stays in registers: sums and rows spilled to the stack made the loop's speed depend on
// where the signal lay relative to the stack.
template <int S>
[[gnu::target("avx512f"), gnu::always_inline]] inline void stridedPairStep(const double* forward, int j,
                                                                           const double* tapAt, __m512d* forwardRows,
                                                                           __m512d* backwardRows,
                                                                           __m512d* sum) noexcept {
  constexpr int kNewForward = (S + 7) % 8;
  constexpr int kNewBackward = (8 - S) % 8;
  if (j > 0) {
    // T[j + 7] is T[j - 1] moved down a lane with forward[j + 63] on top; T[-1 - j] is T[7 - j] moved up
    // a lane with forward[-1 - j] beneath. Each sample comes in as a lane of a load the shuffle takes.
    const __m512i downALane = _mm512_set_epi64(15, 7, 6, 5, 4, 3, 2, 1);
    const __m512i upALane = _mm512_set_epi64(6, 5, 4, 3, 2, 1, 0, 8);
    forwardRows[kNewForward] =
        _mm512_permutex2var_pd(forwardRows[kNewForward], downALane, _mm512_loadu_pd(forward + j + 56));
    backwardRows[kNewBackward] =
        _mm512_permutex2var_pd(backwardRows[kNewBackward], upALane, _mm512_loadu_pd(forward - 1 - j));
  }
  const __m512d tap = _mm512_set1_pd(*tapAt);
  for (int r = 0; r < 8; ++r)
    sum[r] = _mm512_add_pd(sum[r],
                           _mm512_mul_pd(tap, _mm512_add_pd(forwardRows[(r + S) % 8], backwardRows[(r - S + 8) % 8])));
}

template <typename Outputs, std::size_t... S>
[[gnu::target("avx512f"), gnu::always_inline]] inline void stridedPairBlock(const double* taps, int pairs,
                                                                            const double* forward, int k,
                                                                            const Outputs& outputs,
                                                                            std::index_sequence<S...>) noexcept {
  EightDoubles rows[8];
  for (int q = 0; q < 8; ++q) std::memcpy(&rows[q], forward + 8 * q, sizeof rows[q]);
  transpose8x8(rows);  // T[0] .. T[7]
  __m512d forwardRows[8];
  for (int r = 0; r < 8; ++r) forwardRows[r] = reinterpret_cast<__m512d>(rows[r]);
  // T[-1] .. T[6]: all but the first are rows already made.
  __m512d backwardRows[8];
  backwardRows[0] =
      _mm512_permutex2var_pd(forwardRows[7], _mm512_set_epi64(6, 5, 4, 3, 2, 1, 0, 8), _mm512_loadu_pd(forward - 1));
  for (int r = 1; r < 8; ++r) backwardRows[r] = forwardRows[r - 1];
  __m512d sum[8];
  for (int r = 0; r < 8; ++r) sum[r] = _mm512_setzero_pd();
  for (int a = 0; a < pairs; a += 8)
    (stridedPairStep<static_cast<int>(S)>(forward, a + static_cast<int>(S), taps + a + S, forwardRows, backwardRows,
                                          sum),
     ...);
  EightDoubles result[8];
  for (int r = 0; r < 8; ++r) result[r] = reinterpret_cast<EightDoubles>(sum[r]);
  transpose8x8(result);
  // Straight from the registers to the outputs: the next filter call need not wait for a copy.
  for (int r = 0; r < 8; ++r) outputs.finishEight(k + 8 * r, reinterpret_cast<__m512d>(result[r]));
}

// The sums of one run, padded to the chunks the loops compute.
using RunSums = std::array<double, SampleLine::kRoom + kLanesPerChunk>;
static_assert(SampleLine::kSlack >= kLanesPerChunk, "the last chunk reads past the newest sample");

// The outputs of count sums: whole blocks of 64 as above, the rest as pairSumsAlignedAvx512 does them. A
// rest of one vector is one chain of additions, which takes longer than its unaligned loads, so it reads
// its window where it lies; a longer one reads a copy of its window whose forward half starts 64-byte
// aligned.
template <typename Outputs>
[[gnu::target("avx512f"), EMBERLINE_NO_PREDICTIVE_COMMONING]] void filterStridedAvx512(
    const double* taps, int pairs, const double* forward, int count, const Outputs& outputs) noexcept {
  assert(pairs % 8 == 0 && pairs <= 64);
  int k = 0;
  for (; k + 64 <= count; k += 64)
    stridedPairBlock(taps, pairs, forward + k, k, outputs, std::make_index_sequence<8>{});
  const int rest = count - k;
  if (rest == 0) return;
  alignas(64) std::array<double, 64> sums;
  if (reinterpret_cast<std::uintptr_t>(forward + k) % 64 == 0) {
    pairSumsAlignedAvx512(taps, pairs, forward + k, sums.data(), rest);
  } else if (rest <= 8) {
    pairSumsWith<EightDoubles>(taps, pairs, forward + k, sums.data(), rest);
  } else {
    // The aligned loops read pairs samples before the window and pairs after it, to whole vectors.
    alignas(64) std::array<double, 64 + 64 + 64> window;
    const int reach = 2 * pairs + (rest + 7) / 8 * 8;
    std::copy_n(forward + k - pairs, reach, window.data());
    pairSumsAlignedAvx512(taps, pairs, window.data() + pairs, sums.data(), rest);
  }
  outputs.finish(sums.data(), k, count);
}

Oversampler::Vectorisation widestSupported() noexcept {
  for (const auto v : {Oversampler::Vectorisation::kAvx512, Oversampler::Vectorisation::kAvx2})
    if (Oversampler::supports(v)) return v;
  return Oversampler::Vectorisation::kSse2;
}

// The filters' vector loops, one set per vector width. Each width's set is compiled for its own
// instruction set, the copies and phase splits around the sums included.
// The generic vector loops, whose sums are finished from a buffer.
template <typename Vector>
struct VectorSums {
  template <typename Outputs>
  [[gnu::always_inline]] static void filter(const double* taps, int pairs, const double* forward, int count,
                                            const Outputs& outputs) noexcept {
    alignas(64) RunSums sums;
    pairSumsWith<Vector>(taps, pairs, forward, sums.data(), count);
    outputs.finish(sums.data(), 0, count);
  }
};
using Sse2Sums = VectorSums<TwoDoubles>;
using Avx2Sums = VectorSums<FourDoubles>;
struct Avx512Sums {
  template <typename Outputs>
  [[gnu::always_inline]] static void filter(const double* taps, int pairs, const double* forward, int count,
                                            const Outputs& outputs) noexcept {
    filterStridedAvx512(taps, pairs, forward, count, outputs);
  }
};

// pairSumsWith's output 0 one tap pair after the other, for runs of one sample: a single output is one
// chain of additions in any form, and this one needs no vector set-up.
inline double pairSum(const double* taps, int pairs, const double* forward) noexcept {
  double sum = 0.0;
  for (int j = 0; j < pairs; ++j) sum += taps[j] * (forward[j] + forward[-1 - j]);
  return sum;
}

template <typename Width, typename Outputs>
[[gnu::always_inline]] inline void filterRun(const double* taps, int pairs, const double* forward, int count,
                                             const Outputs& outputs) noexcept {
  if (count == 1) {
    const double sum = pairSum(taps, pairs, forward);
    outputs.finish(&sum, 0, 1);
  } else {
    Width::filter(taps, pairs, forward, count, outputs);
  }
}

// Each input yields the value halfway between the inputs of ages pairs + 1 and pairs, then the input of
// age pairs itself: the delay is 2 pairs + 1 samples of the doubled rate. The line holds the input
// behind the samples before it, as the plain form's history does, so the sums read the same samples.
template <typename Width>
[[gnu::always_inline]] inline void upsampleFirWith(const double* pairTaps, int pairs, double centreTap,
                                                   SampleLine& line, double* buffer, int n) noexcept {
  double* const newest = line.extend(n);  // newest[k] is the input k
  std::copy_n(buffer, n, newest);
  filterRun<Width>(pairTaps, pairs, newest - pairs, n, UpsamplerOutputs{buffer, newest - pairs, centreTap});
}

// Only samples at odd ages from the newest of a pair meet the side taps, and only the one under the
// centre comes from the other phase; with the phases kept apart, the side taps' samples lie side by side.
template <typename Width>
[[gnu::always_inline]] inline void decimateFirWith(const double* pairTaps, double centreTap, PhaseLines& phases,
                                                   const double* in, double* out, int n) noexcept {
  double* const first = phases.first.extend(n);  // first[k] and second[k]: pair k of the run
  double* const second = phases.second.extend(n);
  for (int k = 0; k < n; ++k) {
    first[k] = in[2 * k];
    second[k] = in[2 * k + 1];
  }
  // Output k reads the pairs before its own: the side taps the first phase of the kDecimatorPairs
  // before and after the centre, the centre tap the second phase of the pair kDecimatorPairs + 1 back.
  filterRun<Width>(pairTaps, kDecimatorPairs, first - kDecimatorPairs, n,
                   DecimatorOutputs{out, second - (kDecimatorPairs + 1), centreTap});
}

using UpsampleFir = void (*)(const double*, int, double, SampleLine&, double*, int) noexcept;
// The input is read whole before the output is written, so the two may overlap.
using DecimateFir = void (*)(const double*, double, PhaseLines&, const double*, double*, int) noexcept;

void upsampleFirSse2(const double* taps, int pairs, double centre, SampleLine& l, double* b, int n) noexcept {
  upsampleFirWith<Sse2Sums>(taps, pairs, centre, l, b, n);
}
[[gnu::target("avx2")]] void upsampleFirAvx2(const double* taps, int pairs, double centre, SampleLine& l, double* b,
                                             int n) noexcept {
  upsampleFirWith<Avx2Sums>(taps, pairs, centre, l, b, n);
}
[[gnu::target("avx512f")]] void upsampleFirAvx512(const double* taps, int pairs, double centre, SampleLine& l,
                                                  double* b, int n) noexcept {
  upsampleFirWith<Avx512Sums>(taps, pairs, centre, l, b, n);
}
void decimateFirSse2(const double* taps, double centre, PhaseLines& p, const double* in, double* out, int n) noexcept {
  decimateFirWith<Sse2Sums>(taps, centre, p, in, out, n);
}
[[gnu::target("avx2")]] void decimateFirAvx2(const double* taps, double centre, PhaseLines& p, const double* in,
                                             double* out, int n) noexcept {
  decimateFirWith<Avx2Sums>(taps, centre, p, in, out, n);
}
[[gnu::target("avx512f")]] void decimateFirAvx512(const double* taps, double centre, PhaseLines& p, const double* in,
                                                  double* out, int n) noexcept {
  decimateFirWith<Avx512Sums>(taps, centre, p, in, out, n);
}

struct FirLoops {
  UpsampleFir upsample;
  DecimateFir decimate;
};

FirLoops firLoops(Oversampler::Vectorisation v) noexcept {
  switch (v) {
    case Oversampler::Vectorisation::kAvx512: return {upsampleFirAvx512, decimateFirAvx512};
    case Oversampler::Vectorisation::kAvx2: return {upsampleFirAvx2, decimateFirAvx2};
    case Oversampler::Vectorisation::kSse2: break;
  }
  return {upsampleFirSse2, decimateFirSse2};
}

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

double* SampleLine::extend(int n) noexcept {
  assert(n >= 0 && n <= kRoom);
  if (count + n > kKeep + kRoom) {
    std::memmove(samples.data(), samples.data() + count - kKeep, kKeep * sizeof(double));
    count = kKeep;
  }
  double* const at = samples.data() + count;
  count += n;
  return at;
}

void SampleLine::takeFrom(const SampleHistory& history) noexcept {
  history.copyNewest(kKeep, samples.data());
  count = kKeep;
}

void SampleLine::giveTo(SampleHistory& history) const noexcept {
  // A whole history's worth of pushes leaves nothing of what it held before.
  history.pushAll(end() - kKeep, kKeep);
}

void PhaseLines::takeFrom(const SampleHistory& history) noexcept {
  std::array<double, SampleHistory::kSize> held;
  history.copyNewest(SampleHistory::kSize, held.data());
  constexpr int kPairs = SampleHistory::kSize / 2;
  double* const older = first.extend(kPairs);
  double* const newer = second.extend(kPairs);
  for (int i = 0; i < kPairs; ++i) {
    older[i] = held[2 * i];
    newer[i] = held[2 * i + 1];
  }
}

void PhaseLines::giveTo(SampleHistory& history) const noexcept {
  constexpr int kPairs = SampleHistory::kSize / 2;
  std::array<double, SampleHistory::kSize> held;
  const double* const older = first.end() - kPairs;
  const double* const newer = second.end() - kPairs;
  for (int i = 0; i < kPairs; ++i) {
    held[2 * i] = older[i];
    held[2 * i + 1] = newer[i];
  }
  history.pushAll(held.data(), SampleHistory::kSize);
}

namespace {

// from, the two halves of the history and the buffer never overlap: what comes out is at least n pushes
// older than what goes in, and at most kSize - n, so it lies elsewhere in the history. Written in pairs
// of samples because g++ makes three calls of memcpy of the plain loop, which cost more than the copying
// itself on runs as short as a host block of 16.
void exchangeRun(const double* from, double* lower, double* upper, double* buffer, int count) noexcept {
  int k = 0;
  for (; k + 2 <= count; k += 2) {
    const __m128d entering = _mm_loadu_pd(buffer + k);
    const __m128d leaving = _mm_loadu_pd(from + k);
    _mm_storeu_pd(lower + k, entering);
    _mm_storeu_pd(upper + k, entering);
    _mm_storeu_pd(buffer + k, leaving);
  }
  if (k < count) {
    const double leaving = from[k];
    lower[k] = buffer[k];
    upper[k] = buffer[k];
    buffer[k] = leaving;
  }
}

}  // namespace

void SampleHistory::exchangeAged(int age, double* buffer, int n) noexcept {
  assert(n >= 1 && n <= age && n + age <= kSize);
  // The samples that come out are all held already: ages age - 1 down to age - n, oldest first.
  const double* const from = newest() - (age - 1);
  const int start = (newestIndex + 1) & (kSize - 1);
  const int first = std::min(n, kSize - start);
  exchangeRun(from, samples.data() + start, samples.data() + start + kSize, buffer, first);
  if (first < n) exchangeRun(from + first, samples.data(), samples.data() + kSize, buffer + first, n - first);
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
      for (int j = 0; j < upAge; ++j) upPairTaps[j] = table[up->taps / 2 + 2 * j + 1];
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
    if (downKind == DownKind::kFir) {
      designHalfBand(downTable255, HalfBandWindow::kHann, 1.0);
      for (int j = 0; j < kDecimatorPairs; ++j) downPairTaps[j] = downTable255[kDecimatorTaps / 2 + 2 * j + 1];
    }
  }

  upDelayAhead = SampleHistory::aheadOf(upAge);
  postDelayAhead = SampleHistory::aheadOf(postDelayAge);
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
  // The lines are taken from the cleared histories when the fast filters next run.
  upLineCurrent = false;
  downPhasesCurrent = false;
  output.fill(0.0);
  polynomialHistory.fill(0.0);
  heldSample = 0.0;
}

void Oversampler::upsample(double* buffer, int n) noexcept {
  assert(n <= kMaxUpsampleInput);
  n = std::clamp(n, 0, kMaxUpsampleInput);
  const UpKind kind = (flags & kRepeat) != 0 ? UpKind::kNone : upKind;
  if (kind != UpKind::kFir) return upsampleReference(buffer, n);
  useUpLine();
  const double centre = upsamplerTaps()[upTapCount / 2];
  firLoops(vectorWidth).upsample(upPairTaps.data(), upAge, centre, upLine, buffer, n);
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
void Oversampler::upsampleFirReference(const double* in, int n, double* out) noexcept {
  useUpHistory();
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
  if (downKind != DownKind::kFir) return downsampleReference(buffer, twoN);
  useDownPhases();
  const DecimateFir decimate = firLoops(vectorWidth).decimate;
  const double centre = downTable255[kDecimatorTaps / 2];
  const int n = std::max(twoN, 0) / 2;
  // Each run's outputs land where its own or earlier inputs lay, never on a later run's.
  for (int done = 0; done < n; done += SampleLine::kRoom)
    decimate(downPairTaps.data(), centre, downPhases, buffer + 2 * done, buffer + done,
             std::min(n - done, SampleLine::kRoom));
}

void Oversampler::downsampleReference(double* buffer, int twoN) noexcept {
  const int n = std::max(twoN, 0) / 2;
  if (downKind != DownKind::kFir) {
    for (int k = 0; k < n; ++k) buffer[k] = buffer[2 * k];
    return;
  }
  useDownHistory();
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
  if (upLineCurrent) return preDelayAfterFilters(buffer, n);
  delayThrough(upHistory, upAge, buffer, n);
}

void Oversampler::postDelay(double* buffer, int n) noexcept {
  if (downKind == DownKind::kDecimateDelayed) {
    for (int k = 0; k < n; ++k) std::swap(buffer[k], heldSample);
    return;
  }
  if (downPhasesCurrent) return postDelayAfterFilters(buffer, n);
  delayThrough(downHistory, postDelayAge, buffer, n);
}

void Oversampler::preDelayAfterFilters(double* buffer, int n) noexcept {
  useUpHistory();
  preDelay(buffer, n);
}

void Oversampler::postDelayAfterFilters(double* buffer, int n) noexcept {
  useDownHistory();
  postDelay(buffer, n);
}

namespace {

template <typename Record>
void handOver(Record& record, SampleHistory& history, bool& recordCurrent, bool toRecord) noexcept {
  if (toRecord)
    record.takeFrom(history);
  else
    record.giveTo(history);
  recordCurrent = toRecord;
}

}  // namespace

void Oversampler::handOverUp(bool toLine) noexcept {
  handOver(upLine, upHistory, upLineCurrent, toLine);
}

void Oversampler::handOverDown(bool toPhases) noexcept {
  handOver(downPhases, downHistory, downPhasesCurrent, toPhases);
}

// The same as pushing each sample and reading the one of the given age, a run of samples at a time.
void Oversampler::delayThrough(SampleHistory& history, int age, double* buffer, int n) noexcept {
  // Below about a dozen samples the plain loop is cheaper than setting up the copies.
  constexpr int kShortRun = 12;
  if (n < kShortRun) {
    for (int k = 0; k < n; ++k) {
      history.push(buffer[k]);
      buffer[k] = history.at(age);
    }
    return;
  }
  if (n <= age && n + age <= SampleHistory::kSize) return history.exchangeAged(age, buffer, n);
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
  useUpHistory();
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
  useDownHistory();
  for (int k = 0; k < n; ++k) {
    downHistory.push(buffer[k]);
    buffer[k] = downHistory.at(postDelayAge);
  }
}

void StereoDelayLine::takeOver(Oversampler& left, Oversampler& right) noexcept {
  assert(left.modeFlags() == right.modeFlags());
  // The delayed decimator's post-delay is its held sample, a history of one.
  const bool held = left.downKind == Oversampler::DownKind::kDecimateDelayed;
  for (Oversampler* o : {&left, &right}) {
    o->useUpHistory();
    if (!held) o->useDownHistory();
  }
  // Until as many pushes as a delay's age have passed, it reads samples from before the line took over:
  // those of ages below its own, which lie in time order from newest() - (age - 1) on.
  constexpr std::size_t kNewest = kSize - 1;
  Entries& e = *entries;
  const auto take = [&](__m128d Entry::*column, const double* leftOldest, const double* rightOldest, int count) {
    Entry* const oldest = e.data() + (kSize - count);
    for (int i = 0; i < count; ++i) {
      const __m128d pair = _mm_loadh_pd(_mm_load_sd(leftOldest + i), rightOldest + i);
      oldest[i].*column = pair;
      oldest[i + kSize].*column = pair;
    }
  };
  const int upAge = left.upAge;
  take(&Entry::pre, left.upHistory.newest() - (upAge - 1), right.upHistory.newest() - (upAge - 1), upAge);
  const int postAge = left.postDelayAge;
  if (held) {
    assert(postAge == 1);
    take(&Entry::post, &left.heldSample, &right.heldSample, 1);
  } else {
    take(&Entry::post, left.downHistory.newest() - (postAge - 1), right.downHistory.newest() - (postAge - 1), postAge);
  }
  newest = kNewest * sizeof(Entry);
  preReads = reinterpret_cast<const char*>(e.data() + left.upDelayAhead);
  postReads = reinterpret_cast<const char*>(e.data() + left.postDelayAhead);
  pushes = 0;
  isCurrent = true;
}

void StereoDelayLine::handBack(Oversampler& left, Oversampler& right) noexcept {
  // Of more pushes than a history holds, only the newest kSize are left in it.
  const int count = static_cast<int>(std::min<std::uint64_t>(pushes, kSize));
  // Cleared, though only the first count are read: the compiler cannot see that, and warns.
  std::array<double, kSize> leftSamples{};
  std::array<double, kSize> rightSamples{};
  const auto split = [&](__m128d Entry::*column) {
    const std::size_t oldest = newest / sizeof(Entry) + kSize + 1 - static_cast<std::size_t>(count);
    for (int i = 0; i < count; ++i) {
      const __m128d pair = (*entries)[oldest + static_cast<std::size_t>(i)].*column;
      _mm_storel_pd(&leftSamples[i], pair);
      _mm_storeh_pd(&rightSamples[i], pair);
    }
  };
  split(&Entry::pre);
  left.upHistory.pushAll(leftSamples.data(), count);
  right.upHistory.pushAll(rightSamples.data(), count);
  split(&Entry::post);
  if (left.downKind != Oversampler::DownKind::kDecimateDelayed) {
    left.downHistory.pushAll(leftSamples.data(), count);
    right.downHistory.pushAll(rightSamples.data(), count);
  } else if (count > 0) {
    left.heldSample = leftSamples[count - 1];
    right.heldSample = rightSamples[count - 1];
  }
  isCurrent = false;
}
