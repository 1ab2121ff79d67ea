// When the meter reader asks the process for fresh values and which value each reader is shown.
#include "hostlib/process/meter_reader.h"

#include <gtest/gtest.h>

#include "platform/kova/zellext_test.h"
#include "tests/hostprocess/test_effect.h"

namespace {

using namespace hostlib;
using namespace hostprocesstest;

// An effect whose meters read what the test puts there.
class MeteredEffect : public TestEffect {
 public:
  // Each call is counted; meter 1 and meter 2 take the staged values, and only meter 1 can show a
  // clip.
  void ReadMeters(int32_t* values, uint8_t* clips) override {
    ++meterReads;
    values[0] = next[0];
    values[1] = next[1];
    clips[0] = nextClip;
    clips[1] = 0;
  }
  int32_t next[2] = {0, 0};
  uint8_t nextClip = 0;
};

struct MeterFixture : testing::Test {
  FakeType& type = SharedType(1, {});
  MeteredEffect effect;
  int32_t values[2] = {};
  uint8_t clips[2] = {};
  uint32_t now = 1000;

  // The tick clock is set before Init, so the reader's first timestamp is 1000.
  void SetUp() override {
    ZxTestSetTicks(now);
    effect.SetProcessType(&type);
    effect.Init();
  }
  void TearDown() override {
    effect.Uninit();
    ZxTestReset();
  }
  // Moves the tick clock forward by the given amount.
  void Advance(uint32_t ticks) { ZxTestSetTicks(now += ticks); }
  // With index -1 and no single-value output, every meter is read into the arrays; the letter
  // tells one reader from another.
  int32_t ReadAll(char reader) {
    effect.GetMeterReader().Read(reader, values, clips, -1, nullptr, false);
    return values[0];
  }
};

// A refresh needs more than one tick since the last: at 1001 the old 100 is kept, at 1002 the new
// 50 is read.
TEST_F(MeterFixture, RefreshesAtMostOncePerTick) {
  effect.next[0] = 100;
  EXPECT_EQ(ReadAll('e'), 100);
  EXPECT_EQ(effect.meterReads, 1);
  effect.next[0] = 50;
  Advance(1);  // one tick later is not yet "more than one tick"
  EXPECT_EQ(ReadAll('e'), 100);
  EXPECT_EQ(effect.meterReads, 1);
  Advance(1);
  EXPECT_EQ(ReadAll('e'), 50);
  EXPECT_EQ(effect.meterReads, 2);
}

// The peak is held for a reader that has not seen it: 'v' gets 100, then 'e' gets 40, the value
// 'v' saw after its own last read.
TEST_F(MeterFixture, AReaderIsShownThePeakAnotherReaderSaw) {
  effect.next[0] = 100;
  EXPECT_EQ(ReadAll('e'), 100);
  Advance(5);
  effect.next[0] = 40;
  EXPECT_EQ(ReadAll('v'), 100);  // 'v' was not there when 'e' saw 100
  Advance(5);
  effect.next[0] = 30;
  EXPECT_EQ(ReadAll('e'), 40);
  Advance(5);
  effect.next[0] = 20;
  EXPECT_EQ(ReadAll('e'), 20);  // the same reader again: the fresh value
  Advance(5);
  effect.next[0] = 70;
  EXPECT_EQ(ReadAll('v'), 70);  // a higher fresh value wins
}

// Meters are numbered from 1; 0, 3 and -7 still return 0 with a value of 0.
TEST_F(MeterFixture, SingleMeterReadsAndIndicesOutsideTheMeters) {
  effect.next[0] = 10;
  effect.next[1] = 90;
  int32_t value = -1;
  EXPECT_EQ(effect.GetMeterValues(2, &value), 0);
  EXPECT_EQ(value, 90);
  for (int32_t index : {0, 3, -7}) {
    value = -1;
    EXPECT_EQ(effect.GetMeterValues(index, &value), 0);
    EXPECT_EQ(value, 0) << index;
  }
  int32_t count = 0;
  EXPECT_EQ(effect.GetNumMeters(&count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(effect.GetNumMetersOfType(kMeterTypeOutput, &count), 0);
  EXPECT_EQ(count, 2);
  int32_t index = -1;
  EXPECT_EQ(effect.GetMeterIndexOfType(kMeterTypeOutput, 2, &index), 0);
  EXPECT_EQ(index, 2);
  // No meter is of the input type, so the first input meter's index is 0.
  EXPECT_EQ(effect.GetMeterIndexOfType(kMeterTypeInput, 1, &index), 0);
  EXPECT_EQ(index, 0);
}

// Clips latch: after a clip is seen, it stays reported even when the meter stops clipping, until
// ClearClips resets it.
TEST_F(MeterFixture, ClipsLatchUntilCleared) {
  effect.nextClip = 1;
  uint8_t clipped = 0;
  EXPECT_EQ(effect.GetClipState(&clipped), 0);
  EXPECT_EQ(clipped, 1);
  effect.nextClip = 0;
  Advance(5);
  EXPECT_EQ(effect.GetClipState(&clipped), 0);
  EXPECT_EQ(clipped, 1);  // latched: no refresh needed
  EXPECT_EQ(effect.meterReads, 1);
  EXPECT_EQ(effect.ClearClips(), 0);
  // ClearClips also drops meter 1's held peak.
  const MeterObject* meter = effect.GetMeterReader().GetMeter(1);
  EXPECT_EQ(meter->held, 0);
  EXPECT_EQ(meter->clip, 0);
  Advance(5);
  EXPECT_EQ(effect.GetClipState(&clipped), 0);
  EXPECT_EQ(clipped, 0);
}

// A type-3 process refreshes only after it has rendered, however many ticks pass, and a refresh
// clears the rendered flag.
TEST(MeterReader, RealTimeProcessRefreshesOnlyAfterItRendered) {
  ZxTestSetTicks(500);
  MeteredEffect effect;
  effect.SetProcessType(&SharedType(3, {}));
  effect.Init();
  int32_t values[2] = {};
  uint8_t clips[2] = {};
  MeterReader& reader = effect.GetMeterReader();
  effect.next[0] = 5;
  reader.Read('e', values, clips, -1, nullptr, false);  // the rendered flag starts set
  EXPECT_EQ(effect.meterReads, 1);
  effect.next[0] = 6;
  ZxTestSetTicks(5000);
  reader.Read('e', values, clips, -1, nullptr, false);
  EXPECT_EQ(effect.meterReads, 1);  // however much time passed
  EXPECT_EQ(values[0], 5);
  effect.SetRenderedFlag();
  reader.Read('e', values, clips, -1, nullptr, false);
  EXPECT_EQ(effect.meterReads, 2);
  EXPECT_EQ(values[0], 6);
  EXPECT_FALSE(effect.GetRenderedFlag());
  effect.Uninit();
  ZxTestReset();
}

// A reader made with no process has no meters: single reads answer 0, lookups answer 0 or null,
// and adding a null meter throws.
TEST(MeterReader, WithoutMetersNothingIsRead) {
  MeterReader reader;
  int32_t out = 5;
  reader.Read('e', nullptr, nullptr, 1, &out, false);
  EXPECT_EQ(out, 0);
  reader.Read('e', nullptr, nullptr, -1, nullptr, true);
  EXPECT_EQ(reader.GetNumMeters(), 0);
  EXPECT_EQ(reader.GetMeterIndexOfType(kMeterTypeOutput, 1), 0);
  EXPECT_EQ(reader.GetMeter(1), nullptr);
  EXPECT_THROW(reader.AddMeter(nullptr), CTMXError);
}

// In slot mode, the reader zeroes the caller's values and clips.
TEST(MeterReader, SlotModeClearsTheCallersArrays) {
  MeteredEffect effect;
  MeterReader reader(&effect, 2);
  int32_t values[2] = {7, 8};
  uint8_t clips[2] = {1, 1};
  reader.Read('e', values, clips, -1, nullptr, true);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(clips[1], 0);
}

}  // namespace
