// The kernels as the effect runs them against their plain forms (Engine::processPieceReference): two
// engines set up alike take the same long random signals in pieces of random length, with settings
// that change between stretches, and must agree bit for bit in their outputs, meters, over flags and
// state after every stretch.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "editions/emberlet/engine.h"
#include "editions/emberlet/working_values.h"

namespace {

using namespace emberlet;

class Random {
 public:
  explicit Random(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  double uniform() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }  // [0, 1)
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state;
};

struct KernelCase {
  const char* name;
  float stereoMono;
  float link;
  bool stereoInput;
};

const std::array<KernelCase, 5> kKernels{{
    {"bypass", 1.0f, 1.0f, true},  // Process stays off for this one
    {"mono", 0.0f, 1.0f, true},
    {"mono-single-input", 1.0f, 1.0f, false},
    {"linked", 1.0f, 1.0f, true},
    {"unlinked", 1.0f, 0.0f, true},
}};

constexpr std::array<double, 5> kRates{44100.0, 48000.0, 88200.0, 96000.0, 192000.0};

// Settings of one stretch: the kernel's switches with the rest drawn at random, the meters included.
KeptValues stretchSettings(const KernelCase& k, Random& random) {
  KeptValues kept = neutralKeptValues();
  kept[kProcess] = std::string(k.name) == "bypass" ? 0.0f : 1.0f;
  kept[kStereoMono] = k.stereoMono;
  kept[kLink] = k.link;
  for (const int index : {kSpeed, kReleaseMul, kDrive, kLowAdjust, kHighAdjust, kKnee, kOutput, kMeters, kMeterScale})
    kept[index] = static_cast<float>(random.uniform());
  // The ends of the range, where attack lengths and curves change shape.
  if (random.below(4) == 0) kept[kSpeed] = static_cast<float>(random.below(2));
  if (random.below(4) == 0) kept[kDrive] = 1.0f;
  return kept;
}

// Noise, tone bursts past full scale, silence, tiny values and now and then one beyond the input limit.
double sample(Random& random, int i, int style) {
  switch (style) {
    case 0: return 2.0 * random.uniform() - 1.0;
    case 1: return (i % 997 < 300 ? 3.0 : 0.05) * (2.0 * random.uniform() - 1.0);
    case 2: return i % 4000 < 2000 ? 0.0 : 1e-300 * (random.uniform() - 0.5);
    default: return random.below(500) == 0 ? 1e13 * (random.uniform() - 0.5) : 0.3 * (random.uniform() - 0.5);
  }
}

class Pair {
 public:
  // metersShown: an editor shows the meters, so the kernels run them.
  explicit Pair(double rate, bool metersShown = true) {
    for (Side& side : sides) {
      side.handOff.editorOpen.store(metersShown ? 1 : 0);
      side.engine.setRate(rate);
      side.engine.setWorkingValues(deriveWorkingValues(neutralKeptValues()));
      side.engine.resetVuSmoothers();
      side.engine.setVuSmootherRate(rate);
      side.engine.placeWritePosition();
      side.engine.clearBuffers();
      side.engine.resetFilters();
      side.engine.updateFilters();
      side.engine.updateTimeConstants();
      side.engine.resetMeters();
    }
  }

  void apply(const KeptValues& kept) {
    for (Side& side : sides) {
      side.engine.setWorkingValues(deriveWorkingValues(kept));
      side.engine.retuneVuSmoothers();
      side.engine.updateFilters();
      side.engine.updateTimeConstants();
    }
  }

  template <typename Sample>
  void piece(const Sample* inL, const Sample* inR, std::array<std::vector<Sample>, 2>& fastOut,
             std::array<std::vector<Sample>, 2>& plainOut, int n, bool stereoInput) {
    sides[0].engine.processPiece(inL, inR, fastOut[0].data(), fastOut[1].data(), n, stereoInput);
    sides[1].engine.processPieceReference(inL, inR, plainOut[0].data(), plainOut[1].data(), n, stereoInput);
  }

  // What a flip of Process does between pieces.
  void clear() {
    for (Side& side : sides) side.engine.clearBuffers();
  }

  void latch() {
    for (Side& side : sides) side.engine.latchOverFlags();
  }

  // Every piece of state either engine exposes, bit for bit. The fast side's peak windows write their
  // rings only when settled; the next piece starts following them anew.
  void expectSameState(const std::string& where) {
    for (Side& side : sides) side.engine.settlePeakWindows();
    const Engine& a = sides[0].engine;
    const Engine& b = sides[1].engine;
    EXPECT_EQ(a.writePosition(), b.writePosition()) << where;
    EXPECT_EQ(a.readPosition(), b.readPosition()) << where;
    for (int c = 0; c < 2; ++c) {
      EXPECT_TRUE(same(a.envelope(c), b.envelope(c))) << where << " envelope " << c;
      EXPECT_TRUE(same(a.overCount(c), b.overCount(c))) << where << " over count " << c;
      EXPECT_TRUE(same(sides[0].handOff.level[c].load(), sides[1].handOff.level[c].load())) << where << " level " << c;
      EXPECT_TRUE(same(sides[0].handOff.overFlag[c].load(), sides[1].handOff.overFlag[c].load()))
          << where << " over flag " << c;
      EXPECT_EQ(0, std::memcmp(&a.highPass15(c), &b.highPass15(c), sizeof(effect::DirectFormOne))) << where;
      EXPECT_EQ(0, std::memcmp(&a.lowShelfHighPass(c), &b.lowShelfHighPass(c), sizeof(effect::DirectFormTwo))) << where;
      EXPECT_EQ(0, std::memcmp(&a.highShelfLowPass(c), &b.highShelfLowPass(c), sizeof(effect::DirectFormTwo))) << where;
    }
    for (int r = 0; r < kRingCount; ++r)
      EXPECT_EQ(0, std::memcmp(a.ring(static_cast<Ring>(r)).data(), b.ring(static_cast<Ring>(r)).data(),
                               sizeof(double) * kRingSize))
          << where << " ring " << r;
  }

  bool anyOverFlag() const {
    return sides[0].handOff.overFlag[0].load() != 0.0f || sides[0].handOff.overFlag[1].load() != 0.0f;
  }

 private:
  template <typename T>
  static bool same(T x, T y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
  }

  struct Side {
    effect::MeterHandOff handOff;
    Engine engine{handOff};
  };
  std::array<Side, 2> sides;
};

// How a stretch is cut into pieces: lengths drawn from shortest..longest, or (alternating) shortest
// and longest by turns.
struct PieceLengths {
  const char* name;
  int shortest;
  int longest;
  bool alternating = false;

  int next(Random& random, int piece) const {
    if (alternating) return piece % 2 == 0 ? shortest : longest;
    return shortest + random.below(longest - shortest + 1);
  }
};

void PrintTo(const PieceLengths& lengths, std::ostream* out) {
  *out << lengths.name;
}

constexpr PieceLengths kAnyPieces{"pieces of 1 to 64", 1, kMaxPiece};
// Short pieces leave a following window mid-block; whole pieces cross the ring's wrap (64 entries at
// 48 kHz) in every piece; single samples are what a host with a block size of 1 sends, and take forms
// of their own, which must hand over to the longer pieces' forms and back at any sample.
const std::array<PieceLengths, 7> kPieceLengths{{
    {"pieces of 1 to 17", 1, 17},
    {"whole pieces", kMaxPiece, kMaxPiece},
    {"pieces of 63", kMaxPiece - 1, kMaxPiece - 1},
    {"single samples", 1, 1},
    {"single samples and whole pieces by turns", 1, kMaxPiece, true},
    {"single samples and pieces of 2 by turns", 1, 2, true},
    {"single samples and pieces of 3 by turns", 1, 3, true},
}};

// One kernel at one rate: stretches of random settings, each fed in pieces drawn from lengths. Now
// and then the state is compared mid-stretch too, which settles the fast side's windows there.
// Answers whether any over flag lit, so the caller knows the signals reached them.
template <typename Sample>
bool runKernel(const KernelCase& k, double rate, std::uint64_t seed, const PieceLengths& lengths = kAnyPieces,
               int stretches = 8, int stretchLength = 3000, bool metersShown = true) {
  Random random(seed);
  Pair engines(rate, metersShown);
  std::array<std::vector<Sample>, 2> in{std::vector<Sample>(stretchLength), std::vector<Sample>(stretchLength)};
  std::array<std::vector<Sample>, 2> fastOut{std::vector<Sample>(kMaxPiece), std::vector<Sample>(kMaxPiece)};
  std::array<std::vector<Sample>, 2> plainOut = fastOut;
  bool overs = false;
  for (int stretch = 0; stretch < stretches; ++stretch) {
    engines.apply(stretchSettings(k, random));
    const int style = stretch % 4;
    for (int i = 0; i < stretchLength; ++i)
      for (int c = 0; c < 2; ++c) in[c][i] = static_cast<Sample>(sample(random, i, style));
    const std::string where = std::string(k.name) + " at " + std::to_string(static_cast<int>(rate)) + " Hz, " +
                              (std::is_same_v<Sample, float> ? "float" : "double") + ", " + lengths.name +
                              (metersShown ? "" : ", meters hidden") + ", stretch " + std::to_string(stretch);
    for (int done = 0, piece = 0; done < stretchLength; ++piece) {
      const int n = std::min(lengths.next(random, piece), stretchLength - done);
      engines.piece(in[0].data() + done, in[1].data() + done, fastOut, plainOut, n, k.stereoInput);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
          if (std::bit_cast<std::conditional_t<std::is_same_v<Sample, float>, std::uint32_t, std::uint64_t>>(
                  fastOut[c][i]) !=
              std::bit_cast<std::conditional_t<std::is_same_v<Sample, float>, std::uint32_t, std::uint64_t>>(
                  plainOut[c][i])) {
            ADD_FAILURE() << where << ": channel " << c << " sample " << done + i << " is " << fastOut[c][i]
                          << ", the plain kernel gives " << plainOut[c][i];
            return overs;
          }
      if (random.below(8) == 0) {
        engines.latch();
        overs = overs || engines.anyOverFlag();
      }
      done += n;
      if (random.below(200) == 0) {
        engines.expectSameState(where + " at sample " + std::to_string(done));
        if (::testing::Test::HasFailure()) return overs;
      }
      // New settings while the fast side's windows follow their rings: a new speed moves the read
      // position under them.
      if (random.below(100) == 0) engines.apply(stretchSettings(k, random));
    }
    engines.latch();
    overs = overs || engines.anyOverFlag();
    engines.expectSameState(where);
    if (::testing::Test::HasFailure()) return overs;
  }
  return overs;
}

TEST(EmberletKernelEquivalence, EveryKernelRateAndSampleTypeMatchesThePlainKernels) {
  std::uint64_t seed = 1;
  for (const KernelCase& k : kKernels) {
    bool overs = false;
    for (const double rate : kRates) {
      overs = runKernel<float>(k, rate, seed++) || overs;
      overs = runKernel<double>(k, rate, seed++) || overs;
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_TRUE(overs) << k.name << ": the signals never lit an over flag";
  }
}

// The same with pieces of particular lengths, over fewer and shorter stretches, with the meters shown
// and hidden (the kernels then skip them).
TEST(EmberletKernelEquivalence, PiecesOfEveryLengthMatchThePlainKernels) {
  std::uint64_t seed = 1000;
  for (const bool metersShown : {true, false})
    for (const PieceLengths& lengths : kPieceLengths)
      for (const KernelCase& k : kKernels)
        for (const double rate : kRates) {
          runKernel<float>(k, rate, seed++, lengths, 2, 1000, metersShown);
          runKernel<double>(k, rate, seed++, lengths, 2, 1000, metersShown);
          if (::testing::Test::HasFailure()) return;
        }
}

// A switch of kernel in mid-stream finds the rings and envelopes the other kernel left behind, in
// pieces of any length and in single samples.
class EmberletKernelSwitch : public ::testing::TestWithParam<PieceLengths> {};

TEST_P(EmberletKernelSwitch, SwitchingKernelsMidStreamMatchesThePlainKernels) {
  const PieceLengths& lengths = GetParam();
  Random random(77);
  Pair engines(48000.0);
  std::array<std::vector<double>, 2> in{std::vector<double>(kMaxPiece), std::vector<double>(kMaxPiece)};
  std::array<std::vector<double>, 2> fastOut = in;
  std::array<std::vector<double>, 2> plainOut = in;
  for (int stretch = 0; stretch < 200; ++stretch) {
    const KernelCase* k = &kKernels[random.below(static_cast<int>(kKernels.size()))];
    engines.apply(stretchSettings(*k, random));
    for (int piece = 0; piece < 1 + random.below(6); ++piece) {
      // Now and then another kernel takes over, or Process flips, between pieces while the fast side's
      // windows follow their rings.
      if (piece > 0 && random.below(3) == 0) {
        k = &kKernels[random.below(static_cast<int>(kKernels.size()))];
        engines.apply(stretchSettings(*k, random));
      }
      if (piece > 0 && random.below(3) == 0) engines.clear();
      const int n = lengths.next(random, piece);
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c) in[c][i] = sample(random, i + piece * kMaxPiece, stretch % 4);
      engines.piece(in[0].data(), in[1].data(), fastOut, plainOut, n, k->stereoInput);
      for (int c = 0; c < 2; ++c)
        ASSERT_EQ(0, std::memcmp(fastOut[c].data(), plainOut[c].data(), sizeof(double) * n))
            << k->name << " after switching, " << lengths.name << ", stretch " << stretch << ", channel " << c;
    }
    engines.latch();
    engines.expectSameState(std::string(k->name) + " after switching, " + lengths.name + ", stretch " +
                            std::to_string(stretch));
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Pieces, EmberletKernelSwitch,
                         ::testing::Values(kAnyPieces, PieceLengths{"single samples", 1, 1},
                                           PieceLengths{"single samples and whole pieces by turns", 1, kMaxPiece,
                                                        true}),
                         [](const ::testing::TestParamInfo<PieceLengths>& info) {
                           return std::to_string(info.index);
                         });

}  // namespace
