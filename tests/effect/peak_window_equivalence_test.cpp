// The look-ahead peak window as the kernels run it (fast::takePeaks and fast::slidingPeaks, a run at a
// time, one ring or two side by side; fast::PeakWindow, which follows its ring from run to run) against
// steps::fillPeaks and the take, one sample at a time: the same peaks leave the window and the ring
// ends the same, whatever it held before.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "effect/kernels_fast.h"
#include "effect/kernels_steps.h"
#include "effect/peak_window.h"

namespace {

using effect::fast::kRunLength;

struct WindowRun {
  std::vector<double> taken;
  std::vector<double> ring;
};

WindowRun plain(std::vector<double> ring, const std::vector<double>& m, int write, int read) {
  const int mask = static_cast<int>(ring.size()) - 1;
  WindowRun r{{}, {}};
  for (std::size_t i = 0; i < m.size(); ++i) {
    const int w = (write + static_cast<int>(i)) & mask;
    const int q = (read + static_cast<int>(i)) & mask;
    effect::steps::fillPeaks(ring.data(), w, q, mask, m[i]);
    r.taken.push_back(ring[q]);
    ring[q] = 0.0;
  }
  r.ring = ring;
  return r;
}

WindowRun staged(std::vector<double> ring, const std::vector<double>& m, int write, int read) {
  const int mask = static_cast<int>(ring.size()) - 1;
  WindowRun r{std::vector<double>(m.size()), {}};
  effect::fast::takePeaks(ring.data(), m.data(), write, read, mask, r.taken.data(), static_cast<int>(m.size()));
  r.ring = ring;
  return r;
}

// Two rings that share their positions, as the detectors of the two channels do: side by side when
// both allow it, else each on its own.
std::array<WindowRun, 2> stagedPair(std::vector<double> ringA, std::vector<double> ringB, const std::vector<double>& mA,
                                    const std::vector<double>& mB, int write, int read) {
  const int mask = static_cast<int>(ringA.size()) - 1;
  const int count = static_cast<int>(mA.size());
  std::array<WindowRun, 2> r{WindowRun{std::vector<double>(count), {}}, WindowRun{std::vector<double>(count), {}}};
  if (!effect::fast::slidingPeaks<2>({ringA.data(), ringB.data()}, {mA.data(), mB.data()}, write, read, mask,
                                     {r[0].taken.data(), r[1].taken.data()}, count)) {
    effect::fast::takePeaks(ringA.data(), mA.data(), write, read, mask, r[0].taken.data(), count);
    effect::fast::takePeaks(ringB.data(), mB.data(), write, read, mask, r[1].taken.data(), count);
  }
  r[0].ring = ringA;
  r[1].ring = ringB;
  return r;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return false;
  return true;
}

// Awkward values are negative, negative zero or not a number now and then.
enum class Contents { Zeros, Random, Staircase, FewLevels, Awkward };
enum class Input { Random, Rising, Falling, FewLevels, Bursts, Awkward };

struct Shape {
  int size;
  Contents contents;
  Input input;
};

class PeakWindowEquivalence : public ::testing::TestWithParam<Shape> {};

// Window sizes of the rate bands and a small one where runs wrap several times; rings that hold zeros,
// noise, a falling staircase (as steady running leaves them) or repeated levels (ties stop the walk);
// inputs that rise, fall, repeat and burst. Every gap from the smallest to the largest is tried.
TEST_P(PeakWindowEquivalence, TakesThePlainPeaksAndLeavesThePlainRing) {
  const Shape shape = GetParam();
  std::mt19937 random(
      static_cast<unsigned>(shape.size * 31 + static_cast<int>(shape.contents) * 7 + static_cast<int>(shape.input)));
  std::uniform_real_distribution<double> level(0.0, 1.0);
  std::uniform_int_distribution<int> few(0, 3);
  std::uniform_int_distribution<int> rare(0, 40);
  const auto awkward = [&](double x) {
    switch (rare(random)) {
      case 0: return -0.0;
      case 1: return -x;
      case 2: return std::numeric_limits<double>::quiet_NaN();
      default: return x;
    }
  };
  const int mask = shape.size - 1;
  const auto makeRing = [&] {
    std::vector<double> ring(shape.size);
    for (int k = 0; k < shape.size; ++k) {
      switch (shape.contents) {
        case Contents::Zeros: ring[k] = 0.0; break;
        case Contents::Random: ring[k] = level(random); break;
        case Contents::Staircase: ring[k] = 1.0 - static_cast<double>((k * 7) % shape.size) / shape.size; break;
        case Contents::FewLevels: ring[k] = few(random) * 0.25; break;
        case Contents::Awkward: ring[k] = awkward(1.0 - static_cast<double>(k) / shape.size); break;
      }
    }
    return ring;
  };
  const auto makeInput = [&](int count) {
    std::vector<double> m(count);
    double x = level(random);
    for (int i = 0; i < count; ++i) {
      switch (shape.input) {
        case Input::Random: x = level(random); break;
        case Input::Rising: x += 0.01 * level(random); break;
        case Input::Falling: x -= 0.01 * level(random); break;
        case Input::FewLevels: x = few(random) * 0.25; break;
        case Input::Bursts: x = i % 37 < 5 ? 0.5 + level(random) : 0.1 * level(random); break;
        case Input::Awkward: x = awkward(level(random)); break;
      }
      m[i] = x;
    }
    return m;
  };
  for (int trial = 0; trial < 60; ++trial) {
    const int count = std::uniform_int_distribution<int>(1, kRunLength)(random);
    const std::vector<double> ringA = makeRing();
    const std::vector<double> ringB = trial % 3 == 0 ? makeRing() : ringA;
    const std::vector<double> mA = makeInput(count);
    const std::vector<double> mB = trial % 2 == 0 ? makeInput(count) : mA;
    const int gap = trial == 0 ? 2 : trial == 1 ? mask : std::uniform_int_distribution<int>(0, mask)(random);
    const int write = std::uniform_int_distribution<int>(0, mask)(random);
    const int read = (write - gap) & mask;
    const WindowRun expectedA = plain(ringA, mA, write, read);
    const WindowRun expectedB = plain(ringB, mB, write, read);
    const WindowRun single = staged(ringA, mA, write, read);
    const std::array<WindowRun, 2> pair = stagedPair(ringA, ringB, mA, mB, write, read);
    const auto where = [&] { return "trial " + std::to_string(trial) + ", gap " + std::to_string(gap); };
    ASSERT_TRUE(sameBits(single.taken, expectedA.taken)) << where();
    ASSERT_TRUE(sameBits(single.ring, expectedA.ring)) << where();
    ASSERT_TRUE(sameBits(pair[0].taken, expectedA.taken)) << where() << ", pair";
    ASSERT_TRUE(sameBits(pair[0].ring, expectedA.ring)) << where() << ", pair";
    ASSERT_TRUE(sameBits(pair[1].taken, expectedB.taken)) << where() << ", pair";
    ASSERT_TRUE(sameBits(pair[1].ring, expectedB.ring)) << where() << ", pair";
  }
}

// Many runs in a row through one following window, which writes its ring only when settled: the
// runs are of any length (longer than the window too), some taken one sample at a time, the read
// position jumps now and then as a change of speed moves it, and the ring is checked whenever the
// window settles.
TEST_P(PeakWindowEquivalence, FollowingWindowTakesThePlainPeaksAcrossRuns) {
  const Shape shape = GetParam();
  std::mt19937 random(
      static_cast<unsigned>(shape.size * 17 + static_cast<int>(shape.contents) * 5 + static_cast<int>(shape.input)));
  std::uniform_real_distribution<double> level(0.0, 1.0);
  std::uniform_int_distribution<int> few(0, 3);
  std::uniform_int_distribution<int> rare(0, 40);
  const int mask = shape.size - 1;
  std::vector<double> ring(shape.size);
  for (int k = 0; k < shape.size; ++k)
    ring[k] = shape.contents == Contents::Zeros       ? 0.0
              : shape.contents == Contents::Staircase ? 1.0 - static_cast<double>(k) / shape.size
              : shape.contents == Contents::FewLevels ? few(random) * 0.25
                                                      : level(random);
  std::vector<double> plainRing = ring;
  effect::fast::PeakWindow window;
  int write = std::uniform_int_distribution<int>(0, mask)(random);
  int gap = std::uniform_int_distribution<int>(2, mask)(random);
  double x = level(random);
  for (int run = 0; run < 120; ++run) {
    if (run % 25 == 24) gap = std::uniform_int_distribution<int>(0, mask)(random);
    const int read = (write - gap) & mask;
    const int count = std::uniform_int_distribution<int>(1, run % 7 == 0 ? 3 * shape.size : 12)(random);
    std::vector<double> m(count);
    for (double& v : m) {
      switch (shape.input) {
        case Input::Random: x = level(random); break;
        case Input::Rising: x += 0.01 * level(random); break;
        case Input::Falling: x -= 0.01 * level(random); break;
        case Input::FewLevels: x = few(random) * 0.25; break;
        case Input::Bursts: x = rare(random) < 3 ? 0.5 + level(random) : 0.1 * level(random); break;
        case Input::Awkward: x = rare(random) == 0 ? std::numeric_limits<double>::quiet_NaN() : -level(random); break;
      }
      v = x;
    }
    const WindowRun expected = plain(plainRing, m, write, read);
    plainRing = expected.ring;
    std::vector<double> taken(count);
    // Every third run goes one sample at a time, as the kernels' shortest runs take their peaks; every
    // other one of those also asks what the window held besides the value entering, which must be the
    // peak to the bit wherever that value is not above it.
    if (run % 3 == 1)
      for (int i = 0; i < count; ++i) {
        const int at = (write + i) & mask;
        if (run % 2 == 0) {
          taken[i] = window.takeOne(ring.data(), m[i], at, (read + i) & mask, mask);
          continue;
        }
        const double held = window.heldBesides(at, (read + i) & mask, mask);
        taken[i] = window.takeOne(ring.data(), m[i], at, (read + i) & mask, mask);
        if (m[i] <= held) {
          ASSERT_EQ(std::bit_cast<std::uint64_t>(held), std::bit_cast<std::uint64_t>(taken[i]))
              << "run " << run << ", sample " << i;
        }
      }
    else
      window.take(ring.data(), m.data(), write, read, mask, taken.data(), count);
    const std::string where = "run " + std::to_string(run) + ", gap " + std::to_string(gap);
    ASSERT_TRUE(sameBits(taken, expected.taken)) << where;
    write = (write + count) & mask;
    if (run % 9 == 8) {
      window.settle(ring.data());
      ASSERT_TRUE(sameBits(ring, plainRing)) << where << ", settled";
    }
  }
  window.settle(ring.data());
  EXPECT_TRUE(sameBits(ring, plainRing));
}

// Windows whose rings share their positions, as a detector pair's do, taken together: now and then
// only one of them meets a value that is not plain, so their phases part and meet again. Two windows go
// through takeTwo, or (as the kernels' shortest runs take them) every third run one sample at a time
// through takeOneEach, which takes both in one step only while they slide alike (and, as the kernels do,
// gets magnitudes: a NaN stays among them); six (the unlinked kernel's band detectors) go through
// takeEach, one loop for all while they slide alike.
TEST_P(PeakWindowEquivalence, WindowsTakenTogetherTakeThePlainPeaksAcrossRuns) {
  enum class Way { Pairs, Samples, Six };
  const Shape shape = GetParam();
  for (const Way way : {Way::Pairs, Way::Samples, Way::Six}) {
    const int n = way == Way::Six ? 6 : 2;
    std::mt19937 random(
        static_cast<unsigned>(shape.size * 31 + static_cast<int>(shape.contents) * 7 + static_cast<int>(shape.input)));
    std::uniform_real_distribution<double> level(0.0, 1.0);
    const int mask = shape.size - 1;
    std::vector<std::vector<double>> rings(n);
    for (std::vector<double>& ring : rings) {
      ring.resize(shape.size);
      for (double& v : ring) v = shape.contents == Contents::Zeros ? 0.0 : level(random);
    }
    std::vector<std::vector<double>> plainRings = rings;
    std::vector<effect::fast::PeakWindow> windows(n);
    int write = std::uniform_int_distribution<int>(0, mask)(random);
    int gap = std::uniform_int_distribution<int>(2, mask)(random);
    for (int run = 0; run < 120; ++run) {
      if (run % 25 == 24) gap = std::uniform_int_distribution<int>(0, mask)(random);
      const int read = (write - gap) & mask;
      const int count = std::uniform_int_distribution<int>(1, run % 7 == 0 ? 3 * shape.size : 12)(random);
      std::vector<std::vector<double>> m(n, std::vector<double>(count));
      for (int i = 0; i < count; ++i) {
        m[0][i] = shape.input == Input::Falling ? 1.0 - 0.001 * (run * 12 + i) : level(random);
        for (int k = 1; k < n; ++k) m[k][i] = (1.0 - 0.3 / k) * m[0][i];
      }
      if (run % 13 == 6)
        m[run % n][count / 2] = shape.input == Input::Awkward ? -0.5 : std::numeric_limits<double>::quiet_NaN();
      std::vector<std::vector<double>> taken(n, std::vector<double>(count));
      if (way == Way::Samples && run % 3 == 1) {
        for (std::vector<double>& values : m)
          for (double& v : values) v = std::abs(v);
        for (int i = 0; i < count; ++i) {
          const std::array<double, 2> both = effect::fast::PeakWindow::takeOneEach<2>(
              {&windows[0], &windows[1]}, {rings[0].data(), rings[1].data()}, {m[0][i], m[1][i]}, (write + i) & mask,
              (read + i) & mask, mask);
          taken[0][i] = both[0];
          taken[1][i] = both[1];
        }
      } else if (way == Way::Six) {
        std::array<effect::fast::PeakWindow*, 6> six;
        std::array<double*, 6> ringsOf;
        std::array<const double*, 6> in;
        std::array<double*, 6> out;
        for (int k = 0; k < 6; ++k) {
          six[k] = &windows[k];
          ringsOf[k] = rings[k].data();
          in[k] = m[k].data();
          out[k] = taken[k].data();
        }
        effect::fast::PeakWindow::takeEach<6>(six, ringsOf, in, write, read, mask, out, count);
      } else {
        effect::fast::PeakWindow::takeTwo(windows[0], windows[1], {rings[0].data(), rings[1].data()},
                                          {m[0].data(), m[1].data()}, write, read, mask,
                                          {taken[0].data(), taken[1].data()}, count);
      }
      for (int k = 0; k < n; ++k) {
        const WindowRun expected = plain(plainRings[k], m[k], write, read);
        plainRings[k] = expected.ring;
        ASSERT_TRUE(sameBits(taken[k], expected.taken))
            << "run " << run << ", ring " << k << ", way " << static_cast<int>(way);
      }
      write = (write + count) & mask;
    }
    for (int k = 0; k < n; ++k) {
      windows[k].settle(rings[k].data());
      EXPECT_TRUE(sameBits(rings[k], plainRings[k])) << "ring " << k << ", way " << static_cast<int>(way);
    }
  }
}

std::vector<Shape> allShapes() {
  std::vector<Shape> shapes;
  for (const int size : {16, 256, 1024})
    for (const Contents c :
         {Contents::Zeros, Contents::Random, Contents::Staircase, Contents::FewLevels, Contents::Awkward})
      for (const Input in :
           {Input::Random, Input::Rising, Input::Falling, Input::FewLevels, Input::Bursts, Input::Awkward})
        shapes.push_back({size, c, in});
  return shapes;
}

INSTANTIATE_TEST_SUITE_P(Rings, PeakWindowEquivalence, ::testing::ValuesIn(allShapes()));

}  // namespace
