// Doubles one channel's sample rate and halves it again with linear-phase half-band filters, and
// offers pure delays that stand in for the filters while oversampling is off, so the effect's latency
// does not depend on whether it oversamples.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

enum class HalfBandWindow { kBlackman, kHann };

// Fills taps (odd length N) with a windowed half-band low-pass centred on taps[(N - 1) / 2] and
// scaled by gain. Every tap at an even, non-zero distance from the centre is exactly 0.
void designHalfBand(std::span<double> taps, HalfBandWindow window, double gain) noexcept;

// The last kSize samples of one signal. Each sample is stored twice, kSize apart, so that any run of
// ages lies contiguously in memory and filter loops need no wrap-around.
class SampleHistory {
 public:
  static constexpr int kSize = 256;

  void clear() noexcept {
    samples.fill(0.0);
    newestIndex = kSize - 1;
  }
  void push(double x) noexcept {
    newestIndex = (newestIndex + 1) & (kSize - 1);
    samples[newestIndex] = x;
    samples[newestIndex + kSize] = x;
  }
  // newest()[-age] is the sample pushed age pushes ago, for ages 0..kSize - 1.
  const double* newest() const noexcept { return samples.data() + newestIndex + kSize; }
  double at(int age) const noexcept { return newest()[-age]; }
  // at(age) reads samples[newestIndex + kSize - age], that is aheadOf(age) places after the newest
  // sample's first copy; worked out once for a delay that reads one age for every sample.
  static constexpr std::size_t aheadOf(int age) noexcept { return static_cast<std::size_t>(kSize - age); }
  // The newest count samples (at most kSize) in time order, oldest first.
  void copyNewest(int count, double* out) const noexcept;
  // Same state as pushing each of the n samples in turn.
  void pushAll(const double* x, int n) noexcept;
  // Same as pushing each of the n samples of buffer and replacing it with the sample of the given age,
  // for runs no longer than that age (1 <= n <= age, n + age <= kSize).
  void exchangeAged(int age, double* buffer, int n) noexcept;

 private:
  std::array<double, 2 * kSize> samples{};
  int newestIndex = kSize - 1;
};

// The newest samples of one signal in a single run of memory, oldest first, so that filter loops read
// any window of them in place: new samples are written once, behind the others, and the newest kKeep
// move back to the front only when the room behind them is used up.
class SampleLine {
 public:
  static constexpr int kKeep = SampleHistory::kSize;
  static constexpr int kRoom = 512;
  // Readable beyond the newest sample, for vector loops that run past the end of a run; the outputs
  // made from it are never kept.
  static constexpr int kSlack = 64;

  // Where the next n samples (at most kRoom) go; they are held from then on.
  double* extend(int n) noexcept;
  // One past the newest sample.
  const double* end() const noexcept { return samples.data() + count; }
  // Takes the history's samples, or gives it the newest kKeep of its own, as if pushed one by one.
  void takeFrom(const SampleHistory& history) noexcept;
  void giveTo(SampleHistory& history) const noexcept;

 private:
  alignas(64) std::array<double, kKeep + kRoom + kSlack> samples{};
  int count = kKeep;
};

// A history of pairs split into its two phases, the older sample of each pair in first and the newer
// in second, kept from run to run so that each new sample is written once into its phase.
struct PhaseLines {
  SampleLine first;
  SampleLine second;

  // The history's newest sample counts as the newer of a pair.
  void takeFrom(const SampleHistory& history) noexcept;
  void giveTo(SampleHistory& history) const noexcept;
};

class Oversampler {
 public:
  // Up-sampler flags; the first present in the order polynomial, 63, 127, 255 taps decides the
  // latency and the pre-delay. Repetition, when present, overrides them in upsample() alone.
  static constexpr int kRepeat = 0x1;
  static constexpr int kFir63 = 0x2;
  static constexpr int kFir127 = 0x4;
  static constexpr int kFir255 = 0x8;
  static constexpr int kPolynomial = 0x10;
  // Down-sampler flags, checked in the order kDecimate, kFirDecimator, kDecimateDelayed.
  static constexpr int kDecimateDelayed = 0x100;
  static constexpr int kFirDecimator = 0x800;
  static constexpr int kDecimate = 0x1000;

  static constexpr int kMaxUpsampleInput = 512;

  // Vector width of the FIR loops. Every width computes each output with the same operations in the
  // same order, so all give the same bits; the widest the processor runs is chosen at construction.
  enum class Vectorisation { kSse2, kAvx2, kAvx512 };
  static bool supports(Vectorisation v) noexcept;

  explicit Oversampler(int modeFlags) noexcept;

  int getLatency() const noexcept { return latency; }
  int modeFlags() const noexcept { return flags; }
  // The FIR tables the flags chose, stored around their centre taps; empty when no FIR is used.
  std::span<const double> upsamplerTaps() const noexcept;
  std::span<const double> decimatorTaps() const noexcept;

  void reset() noexcept;

  // In place: n samples (at most kMaxUpsampleInput; more are cut off) become 2n, so buffer must
  // hold 2n. Without an up-sampler flag each sample is repeated.
  void upsample(double* buffer, int n) noexcept;
  // In place: twoN samples become twoN / 2. Without the FIR flag every other sample is kept.
  void downsample(double* buffer, int twoN) noexcept;
  // The same, one output after the other as the filters are written down; upsample() and
  // downsample() must give the same bits.
  void upsampleReference(double* buffer, int n) noexcept;
  void downsampleReference(double* buffer, int twoN) noexcept;

  // An unsupported choice keeps the current one.
  void setVectorisation(Vectorisation v) noexcept;
  Vectorisation vectorisation() const noexcept { return vectorWidth; }
  // Stand-ins for the filters while oversampling is off, in place: each delays by the whole host-rate
  // samples of its filter's delay (64 for the 255-tap filters, 0 where there is no filter).
  void preDelay(double* buffer, int n) noexcept;
  void postDelay(double* buffer, int n) noexcept;
  void preDelayReference(double* buffer, int n) noexcept;
  void postDelayReference(double* buffer, int n) noexcept;

 private:
  enum class UpKind { kNone, kPolynomial, kFir };
  enum class DownKind { kNone, kDecimate, kFir, kDecimateDelayed };

  void upsampleFirReference(const double* in, int n, double* out) noexcept;
  void upsamplePolynomial(const double* in, int n, double* out) noexcept;
  static void delayThrough(SampleHistory& history, int age, double* buffer, int n) noexcept;
  // The fast filter forms keep their samples in upLine and downPhases, the plain forms and the delays
  // in upHistory and downHistory. Whichever kind ran last holds the newest samples; these bring the
  // other up to date when the kind of call changes (WEQ switched on or off, a plain form called). Inline,
  // as the delays call them for every piece.
  void useUpHistory() noexcept {
    if (upLineCurrent) handOverUp(false);
  }
  void useUpLine() noexcept {
    if (!upLineCurrent) handOverUp(true);
  }
  void useDownHistory() noexcept {
    if (downPhasesCurrent) handOverDown(false);
  }
  void useDownPhases() noexcept {
    if (!downPhasesCurrent) handOverDown(true);
  }
  void handOverUp(bool toLine) noexcept;
  void handOverDown(bool toPhases) noexcept;
  // The delays' first call after the fast filters ran. A call of its own, so that the delays, which run
  // for every piece while oversampling is off, need no stack frame for it.
  [[gnu::cold, gnu::noinline]] void preDelayAfterFilters(double* buffer, int n) noexcept;
  [[gnu::cold, gnu::noinline]] void postDelayAfterFilters(double* buffer, int n) noexcept;
  // Runs both channels' delays in a line of its own for a while, and hands their samples back.
  friend class StereoDelayLine;

  int flags;
  int latency = 0;
  Vectorisation vectorWidth;

  UpKind upKind = UpKind::kNone;
  // Samples between the newest input and the one the up-sampler passes through unfiltered; also the
  // pre-delay and, for the FIRs, the number of symmetric tap pairs.
  int upAge = 0;
  int upTapCount = 0;
  DownKind downKind = DownKind::kNone;
  int postDelayAge = 0;
  // Beside the fields every delay call reads, as the delays check them for every piece.
  bool upLineCurrent = false;
  bool downPhasesCurrent = false;
  // SampleHistory::aheadOf(upAge) and of postDelayAge, for the reads of the one-sample delays' line.
  std::size_t upDelayAhead = SampleHistory::aheadOf(0);
  std::size_t postDelayAhead = SampleHistory::aheadOf(0);

  SampleHistory upHistory;
  SampleHistory downHistory;

  std::array<double, 63> upTable63{};
  std::array<double, 127> upTable127{};
  std::array<double, 255> upTable255{};
  std::array<double, 255> downTable255{};
  // The side tap of each symmetric pair, nearest the centre first, padded with zeros for the vector loops.
  std::array<double, 64 + 8> upPairTaps{};
  std::array<double, 64 + 8> downPairTaps{};

  std::array<double, 2 * kMaxUpsampleInput> output{};
  std::array<double, 4> polynomialHistory{};
  double heldSample = 0.0;

  // Last, away from what the delays use while oversampling is off.
  SampleLine upLine;
  PhaseLines downPhases;
};

// The four delays of a pair of oversamplers that run alike (the two channels, before and after the
// kernels) while both take one sample at a time: held in one line, both channels' samples side by side
// and the samples before and after the kernels in one entry, so that a piece works out one place for all
// four and reads and writes each pair of channels with one vector. The line takes over the samples the
// delays will read from the oversamplers, and hands back what was pushed since before anything else uses
// them: the oversamplers are then as if their own one-sample delays had run. Either channel's histories
// are taken and given back on their own, so nothing depends on where each history's newest sample lies.
// What the delays read for every piece fills one cache line, and nothing else shares it.
class alignas(64) StereoDelayLine {
 public:
  StereoDelayLine() = default;
  // Its delays read through pointers into its entries.
  StereoDelayLine(const StereoDelayLine&) = delete;
  StereoDelayLine& operator=(const StereoDelayLine&) = delete;

  bool current() const noexcept { return isCurrent; }
  // Both oversamplers must have the same flags. Calls of their own, as only the first piece after anything
  // else takes over and the first thing after the pieces hands back; but not cold, which would make their
  // loops slower for hosts whose block sizes come and go.
  [[gnu::noinline]] void takeOver(Oversampler& left, Oversampler& right) noexcept;
  [[gnu::noinline]] void handBack(Oversampler& left, Oversampler& right) noexcept;
  // The oversamplers were reset: what the line held no longer counts.
  void forget() noexcept { isCurrent = false; }

  // One piece of both channels (left in the low half) through the pre-delays, then, once the kernels ran,
  // through the post-delays: every preDelay is followed by one postDelay, before anything else.
  __m128d preDelay(__m128d x) noexcept {
    newest = (newest + sizeof(Entry)) & kLastCopy;
    entryAt(newest).pre = x;
    entryAt(newest + kCopies).pre = x;
    ++pushes;
    return readAt(preReads, newest).pre;
  }
  __m128d postDelay(__m128d x) noexcept {
    entryAt(newest).post = x;
    entryAt(newest + kCopies).post = x;
    return readAt(postReads, newest).post;
  }

 private:
  // As SampleHistory: each entry stored twice, kSize apart, and read at the newest's place plus an ahead;
  // places kept in bytes, which addresses take as they are, and each delay's reads from the entry its
  // ahead leads to, so that a read is one addition in the address.
  static constexpr int kSize = SampleHistory::kSize;
  struct Entry {
    __m128d pre;
    __m128d post;
  };
  static constexpr std::size_t kCopies = kSize * sizeof(Entry);
  static constexpr std::size_t kLastCopy = kCopies - sizeof(Entry);

  using Entries = std::array<Entry, 2 * kSize>;

  Entry& entryAt(std::size_t bytes) noexcept {
    return *reinterpret_cast<Entry*>(reinterpret_cast<char*>(entries->data()) + bytes);
  }
  static const Entry& readAt(const char* reads, std::size_t bytes) noexcept {
    return *reinterpret_cast<const Entry*>(reads + bytes);
  }

  std::size_t newest = 0;
  const char* preReads = nullptr;
  const char* postReads = nullptr;
  // Since the line took over: how many of its newest entries hand back.
  std::uint64_t pushes = 0;
  bool isCurrent = false;
  // Apart from the rest, which the delays read for every piece: 16 kB among its owner's members moves
  // what follows them.
  std::unique_ptr<Entries> entries = std::make_unique<Entries>();
};
