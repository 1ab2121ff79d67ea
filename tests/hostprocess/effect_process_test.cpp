// The effect process as the host drives it: master bypass, the controls chunk, connections,
// offline format and passes, and text buffers handed back.
#include "hostlib/process/effect_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "hostlib/core/pstring.h"
#include "hostlib/process/chunk_data_parser.h"
#include "tests/hostprocess/test_effect.h"

namespace {

using namespace hostlib;
using namespace hostprocesstest;

// Pairs Init with Uninit, so each test's effect is uninitialised on every exit, including a failed
// ASSERT.
struct InitedEffect {
  TestEffect effect;
  InitedEffect() { effect.Init(); }
  ~InitedEffect() { effect.Uninit(); }
};

// Flags an empty chunk as a failure but still returns it, so callers go on to fail on content.
std::vector<uint8_t> chunkOf(CEffectProcess& process) {
  auto chunk = ChunkOf(process);
  EXPECT_FALSE(chunk.empty());
  return chunk;
}

// Any negative bypass value reads as off, and zero or above reads as on. The control value,
// GetMasterBypass, GetBypass and the text all agree. SetMasterBypass writes the extreme ends of
// the range. The 9 preset in on shows that the value was actually written.
TEST(EffectProcess, MasterBypassReadsTheSameEverywhere) {
  InitedEffect fixture;
  TestEffect& effect = fixture.effect;
  struct Case {
    int32_t value;
    uint8_t bypassed;
    const char* text;
  } const cases[] = {{kControlMin, 0, "Off"}, {-1, 0, "Off"}, {0, 1, "On"}, {1, 1, "On"}, {kControlMax, 1, "On"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(effect.SetControlValue(kBypass, c.value), 0);
    uint8_t on = 9;
    EXPECT_EQ(effect.GetMasterBypass(&on), 0);
    EXPECT_EQ(on, c.bypassed);
    EXPECT_EQ(effect.GetBypass(), c.bypassed);
    char text[64];
    EXPECT_EQ(effect.GetControlValueText(kBypass, c.value, text, 63), 0);
    EXPECT_STREQ(text, c.text);
  }
  EXPECT_EQ(effect.SetMasterBypass(1), 0);
  EXPECT_EQ(effect.ControlAt(kBypass)->GetHostValue(), kControlMax);
  EXPECT_EQ(effect.SetMasterBypass(0), 0);
  EXPECT_EQ(effect.ControlAt(kBypass)->GetHostValue(), kControlMin);
  int32_t index = 0;
  EXPECT_EQ(effect.GetMasterBypassControl(&index), 0);
  EXPECT_EQ(index, kBypass);
}

// The chunk holds one named entry per control in control order, with the bypass left out, so five
// controls give five entries. Mode is stored as a long index, here 3.
TEST(EffectProcess, ControlsChunkLeavesOutTheBypassAndRoundTrips) {
  InitedEffect source;
  source.effect.SetControlValue(kGain, ValueToControl(-6.0, -24.0, 24.0));
  source.effect.SetControlValue(kFreq, LogValueToControl(5000.0, 20.0, 20000.0));
  source.effect.SetControlValue(kMode, IndexToControl(3, 0, 3));
  source.effect.SetControlValue(kInvert, kControlMax);
  source.effect.SetControlValue(kBypass, kControlMax);
  auto chunk = chunkOf(source.effect);

  ChunkDataParser parser;
  ASSERT_TRUE(parser.Read(chunk.data(), chunk.size()));
  ASSERT_EQ(parser.GetNumEntries(), 5u);
  const char* names[] = {"Gain", "Freq", "Mode", "Inv ", "Mix "};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(parser.GetName(i), names[i]);
  std::int32_t mode = -1;
  EXPECT_TRUE(parser.GetLong("Mode", &mode));
  EXPECT_EQ(mode, 3);

  InitedEffect target;
  EXPECT_EQ(SetControlsChunk(target.effect, chunk), 0);
  const auto expected = HostValues(source.effect);
  const auto restored = HostValues(target.effect);
  EXPECT_EQ(restored[kBypass - 1], kControlMin);  // the bypass is never restored from the chunk
  for (int32_t i : {kGain, kFreq, kMode, kInvert, kMix}) EXPECT_EQ(restored[i - 1], expected[i - 1]) << i;
  uint8_t equal = 0;
  // A chunk taken from these same values compares equal.
  EXPECT_EQ(target.effect.CompareChunk(reinterpret_cast<SQemPlugInChunk*>(chunk.data()), &equal), 0);
  EXPECT_EQ(equal, 1);
}

TEST(EffectProcess, ControlsChunkSizeIsComputedOnceAndCountsEntries) {
  InitedEffect fixture;
  int32_t size = 0;
  EXPECT_EQ(fixture.effect.GetChunkSize(kControlsChunkId, &size), 0);
  // magic + (d_Gain, d_Freq 8 + 8 each) + l_Mode 8 + 4 + l_Inv  8 + 4 + d_Mix  8 + 8
  EXPECT_EQ(size, 56 + 4 + 16 + 16 + 12 + 12 + 16);
  // An unknown chunk ID fails and also zeroes the size.
  EXPECT_EQ(fixture.effect.GetChunkSize(KovaFourCC("none"), &size), kErrWrongChunk);
  EXPECT_EQ(size, 0);
  int32_t count = 0;
  EXPECT_EQ(fixture.effect.GetNumChunks(&count), 0);
  EXPECT_EQ(count, 1);
  uint32_t id = 0;
  EXPECT_EQ(fixture.effect.GetChunkID(1, &id), 0);
  EXPECT_EQ(id, kControlsChunkId);
  // An index past the single chunk fails but still writes an ID.
  EXPECT_EQ(fixture.effect.GetChunkID(2, &id), kErrWrongChunk);
  EXPECT_EQ(id, 0x20202020u);
  uint8_t name[32] = {};
  EXPECT_EQ(fixture.effect.GetChunkName(kControlsChunkId, name), 0);
  EXPECT_EQ(PStrView(name), "Complete Controls State");
  // An unknown ID still returns 0, with the name written as an empty Pascal string.
  EXPECT_EQ(fixture.effect.GetChunkName(KovaFourCC("none"), name), 0);
  EXPECT_EQ(name[0], 0);
}

TEST(EffectProcess, ChunkWithOnlyTheBypassIsHidden) {
  struct BypassOnly : TestEffect {
    BypassOnly() : TestEffect(1) {}
  };
  // Bare has only a bypass control and its own "All " chunk of 8 bytes, reported as 64 (8 plus the
  // 56-byte header). The controls chunk is not among the listed chunks.
  class Bare : public CEffectProcessOL {
   public:
    Bare() {
      AddControl(new CPluginControl_OnOff(KovaFourCC("Byp "), "Bypass", 0, 1));
      SetMasterBypassControl(1);
      AddChunk(KovaFourCC("All "), "Complete State", 8);
    }
    int32_t Render(uint8_t) override { return 0; }
  } bare;
  bare.Init();
  int32_t count = 0;
  bare.GetNumChunks(&count);
  EXPECT_EQ(count, 1);
  uint32_t id = 0;
  EXPECT_EQ(bare.GetChunkID(1, &id), 0);
  EXPECT_EQ(id, KovaFourCC("All "));
  int32_t size = 0;
  EXPECT_EQ(bare.GetChunkSize(KovaFourCC("All "), &size), 0);
  EXPECT_EQ(size, 64);
  // A chunk the host never asked the size of has no room made for it.
  std::vector<uint8_t> chunk(60, 0xEE);
  // Asking for the controls chunk before its size has been requested fails.
  EXPECT_EQ(bare.GetChunk(kControlsChunkId, reinterpret_cast<SQemPlugInChunk*>(chunk.data())), kErrWrongChunk);
  // With nothing to save, the controls chunk is the header and the magic.
  EXPECT_EQ(bare.GetChunkSize(kControlsChunkId, &size), 0);
  // 60 is the 56-byte header plus the 4-byte magic.
  EXPECT_EQ(size, 60);
  EXPECT_EQ(bare.GetChunk(kControlsChunkId, reinterpret_cast<SQemPlugInChunk*>(chunk.data())), 0);
  EXPECT_EQ(reinterpret_cast<SQemPlugInChunk*>(chunk.data())->totalSize, 60u);
  bare.Uninit();
}

// NaN leaves the gain as it was. Plus infinity and Mode 99, which is past its last index 3, clamp
// to the maximum. Inv -5 and minus infinity clamp to the minimum.
TEST(EffectProcess, HostileChunkValuesAreTamed) {
  InitedEffect fixture;
  TestEffect& effect = fixture.effect;
  effect.SetControlValue(kGain, ValueToControl(3.0, -24.0, 24.0));
  const auto before = HostValues(effect);

  ChunkDataParser parser;
  parser.AddDouble("Gain", std::numeric_limits<double>::quiet_NaN());
  parser.AddDouble("Freq", std::numeric_limits<double>::infinity());
  parser.AddLong("Mode", 99);
  parser.AddLong("Inv ", -5);
  parser.AddDouble("Mix ", -std::numeric_limits<double>::infinity());
  auto chunk = ChunkFrom(parser);
  EXPECT_EQ(SetControlsChunk(effect, chunk), 0);
  const auto after = HostValues(effect);
  EXPECT_EQ(after[kGain - 1], before[kGain - 1]);  // NaN leaves the control alone
  EXPECT_EQ(after[kFreq - 1], kControlMax);        // infinities clamp
  EXPECT_EQ(after[kMode - 1], kControlMax);
  EXPECT_EQ(after[kInvert - 1], kControlMin);
  EXPECT_EQ(after[kMix - 1], kControlMin);
}

// The entries are only Mix then Mode, the reverse of control order. Controls without an entry keep
// their values.
TEST(EffectProcess, MissingEntriesLeaveControlsAloneAndWrappedOnesArrive) {
  InitedEffect fixture;
  TestEffect& effect = fixture.effect;
  const auto before = HostValues(effect);
  // Saved in another order: Mode comes after Mix, so finding Mix means wrapping round.
  ChunkDataParser parser;
  parser.AddDouble("Mix ", 50.0);
  parser.AddLong("Mode", 2);
  auto chunk = ChunkFrom(parser);
  EXPECT_EQ(SetControlsChunk(effect, chunk), 0);
  const auto after = HostValues(effect);
  for (int32_t i : {kGain, kFreq, kInvert}) EXPECT_EQ(after[i - 1], before[i - 1]) << i;
  EXPECT_EQ(after[kMode - 1], IndexToControl(2, 0, 3));
  EXPECT_EQ(after[kMix - 1], -1073741824);  // 50 % ends the first quarter of the range
}

TEST(EffectProcess, RefusedChunksChangeNothing) {
  InitedEffect fixture;
  TestEffect& effect = fixture.effect;
  effect.SetControlValue(kGain, ValueToControl(-12.0, -24.0, 24.0));
  const auto before = HostValues(effect);
  ChunkDataParser parser;
  parser.AddDouble("Gain", 12.0);
  parser.AddLong("Mode", 1);
  auto good = ChunkFrom(parser);
  struct Case {
    const char* what;
    std::vector<uint8_t> chunk;
  } cases[] = {
      {"cut inside the last value", std::vector<uint8_t>(good.begin(), good.end() - 2)},
      {"wrong magic", good},
      {"unknown type letter", good},
  };
  // Byte 59 is the last magic byte after the 56-byte header. Byte 60 is the first byte of the
  // first entry, its type letter, which 'q' makes unknown.
  cases[1].chunk[56 + 3] = 0;
  cases[2].chunk[56 + 4] = 'q';
  for (auto& c : cases) {
    auto* header = reinterpret_cast<SQemPlugInChunk*>(c.chunk.data());
    // totalSize is reset to the vector's length, so the deliberate defect is the only thing wrong
    // with each chunk.
    header->totalSize = static_cast<uint32_t>(c.chunk.size());
    // Refused chunks still return 0; the check is that no control changed.
    EXPECT_EQ(SetControlsChunk(effect, c.chunk), 0) << c.what;
    EXPECT_EQ(HostValues(effect), before) << c.what;
  }
  // Another chunk ID is none of this process's business.
  EXPECT_EQ(effect.SetChunk(KovaFourCC("All "), reinterpret_cast<SQemPlugInChunk*>(good.data())), 0);
  EXPECT_EQ(HostValues(effect), before);
}

// Equality follows the displayed text: -6.004 displays the same as -6.0, but -6.2 does not. A
// chunk of another ID counts as equal.
TEST(EffectProcess, CompareChunkGoesByTheShownText) {
  InitedEffect fixture;
  TestEffect& effect = fixture.effect;
  effect.SetControlValue(kGain, ValueToControl(-6.0, -24.0, 24.0));
  struct Case {
    double gain;
    uint8_t equal;
  } const cases[] = {{-6.0, 1}, {-6.004, 1}, {-6.2, 0}};
  for (const auto& c : cases) {
    ChunkDataParser parser;
    parser.AddDouble("Gain", c.gain);
    auto chunk = ChunkFrom(parser);
    uint8_t equal = 7;
    EXPECT_EQ(effect.CompareChunk(reinterpret_cast<SQemPlugInChunk*>(chunk.data()), &equal), 0);
    EXPECT_EQ(equal, c.equal) << c.gain;
  }
  std::vector<uint8_t> other(60, 0);
  reinterpret_cast<SQemPlugInChunk*>(other.data())->chunkId = KovaFourCC("All ");
  uint8_t equal = 0;
  effect.CompareChunk(reinterpret_cast<SQemPlugInChunk*>(other.data()), &equal);
  EXPECT_EQ(equal, 1);
}

// The side-chain input is input 2. While it is connected the index reads 1, and otherwise -42.
TEST(EffectProcess, SideChainConnectionsAndAuxiliaryChannels) {
  class SideChained : public TestEffect {
   public:
    SideChained() { sideChainInput = 2; }
  } effect;
  effect.Init();
  SQemConnection a{}, b{};
  EXPECT_EQ(effect.GetSideChainInputIndex(), -42);
  EXPECT_EQ(effect.ConnectInput(2, &a), 0);
  EXPECT_EQ(effect.GetSideChainInputIndex(), 1);
  EXPECT_EQ(effect.DisconnectInput(2), 0);
  EXPECT_EQ(effect.GetSideChainInputIndex(), -42);
  // The side-chain flag follows the request even when the disconnect itself fails.
  EXPECT_EQ(effect.ConnectInput(2, &a), 0);
  EXPECT_EQ(effect.DisconnectInput(2), 0);
  effect.SideChainConnected();
  // A second disconnect after SideChainConnected fails with kErrConnectionMissing, yet the index
  // still returns to -42.
  EXPECT_EQ(effect.DisconnectInput(2), kErrConnectionMissing);
  EXPECT_EQ(effect.GetSideChainInputIndex(), -42);

  // Adding an auxiliary stem lets output 3 accept a second connection and still read as free.
  // Disconnecting output 4 returns 0, while index 49 is out of range.
  effect.GetStems().Add(std::make_unique<CAOSInfo>(1, 3, 1, "Aux"));
  EXPECT_EQ(effect.ConnectOutput(3, &a), 0);
  EXPECT_EQ(effect.ConnectOutput(3, &b), 0);  // auxiliary channels skip the checks
  uint8_t flag = 0;
  EXPECT_EQ(effect.IsOutputFree(3, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(effect.DisconnectOutput(4), 0);
  EXPECT_EQ(effect.ConnectOutput(49, &a), kErrConnectionIndex);
  int32_t stems = 0;
  EXPECT_EQ(effect.GetNumAuxOutputStems(&stems), 0);
  EXPECT_EQ(stems, 1);
  effect.Uninit();
}

TEST(EffectProcess, OfflineFormatAndPasses) {
  InitedEffect fixture;
  TestEffect& effect = fixture.effect;
  SQemOfflineFormat format{};
  // The default format is fields 1, 2, 1 at 44100. The check accepts any nonzero rate, but rejects
  // a changed field, a zero rate or a null format.
  EXPECT_EQ(effect.GetOfflineFormat(0, 0, &format), 0);
  EXPECT_EQ(format.field[0], 1);
  EXPECT_EQ(format.field[1], 2);
  EXPECT_EQ(format.field[2], 1);
  EXPECT_EQ(format.sampleRate, 44100.0f);
  EXPECT_EQ(effect.CheckOfflineFormat(0, 0, &format), 0);
  struct Case {
    int16_t a, b, c;
    float rate;
    int32_t result;
  } const checks[] = {{1, 2, 1, 48000.0f, 0},
                      {1, 2, 1, 0.0f, kErrOfflineFormat},
                      {2, 2, 1, 44100.0f, kErrOfflineFormat},
                      {1, 1, 1, 44100.0f, kErrOfflineFormat},
                      {1, 2, 0, 44100.0f, kErrOfflineFormat}};
  for (const auto& c : checks) {
    SQemOfflineFormat f{0, {c.a, c.b, c.c}, c.rate};
    EXPECT_EQ(effect.CheckOfflineFormat(0, 0, &f), c.result) << c.a << c.b << c.c << " " << c.rate;
  }
  EXPECT_EQ(effect.CheckOfflineFormat(0, 0, nullptr), kErrOfflineFormat);

  // A pass starts: input 1's timing goes to every connected output.
  SQemConnection in{}, out1{}, out2{};
  // With no input connected, the outputs keep timing 0. Once input 1 is connected, its timing
  // values are copied to both outputs.
  EXPECT_EQ(effect.ResetOfflinePass(), 0);  // nothing connected: nothing to copy
  effect.ConnectOutput(1, &out1);
  effect.ConnectOutput(2, &out2);
  EXPECT_EQ(effect.ResetOfflinePass(), 0);
  EXPECT_EQ(out1.timing[0], 0);
  in.timing[0] = 1234;
  in.timing[1] = -5;
  effect.ConnectInput(1, &in);
  EXPECT_EQ(effect.ResetOfflinePass(), 0);
  EXPECT_EQ(out1.timing[0], 1234);
  EXPECT_EQ(out2.timing[1], -5);

  // Offline blocks render through selector 105 and add to the host's count.
  std::vector<float> input(100, 0.5f), left(100), right(100);
  in.buffer = input.data();
  in.sampleCount = 100;
  out1.buffer = left.data();
  out2.buffer = right.data();
  effect.SetControlValue(kGain, ValueToControl(-24.0, -24.0, 24.0));
  int32_t samples = 7;
  // The render adds 100 samples to the host's 7, giving 107. At -24 dB, 0.5 is scaled by
  // 10^(-24/20), about 0.0315.
  EXPECT_EQ(effect.RenderAudio(&samples), 0);
  EXPECT_EQ(samples, 107);
  EXPECT_NEAR(left[99], 0.5 * std::pow(10.0, -24.0 / 20.0), 1e-6);
  // A bypass value of 0 reads as on, so the render sees bypass 1 and the right output carries the
  // input's 0.5 unchanged. Selector104 adds another 100 samples, giving 207.
  effect.SetControlValue(kBypass, 0);
  EXPECT_EQ(effect.RenderAudio(&samples), 0);
  EXPECT_EQ(effect.lastBypass, 1);
  EXPECT_EQ(right[0], 0.5f);
  EXPECT_EQ(effect.Selector104(&samples), 0);
  EXPECT_EQ(samples, 207);
}

// The buffer is filled with 'x' first, so every case proves that a terminator was written. A
// length of 2 leaves room for "0" and its terminator. Index 0 and index 99 produce empty text.
TEST(EffectProcess, TextBuffersAreAlwaysWrittenAndTerminated) {
  InitedEffect fixture;
  TestEffect& effect = fixture.effect;
  char text[128];
  struct Case {
    int32_t index;
    int32_t length;
    const char* expected;
  } const cases[] = {
      {kGain, 63, "0.0 dB"}, {kGain, 105, "0.0dB"}, {kGain, 2, "0"},          {kGain, 500, "0.0 dB"},
      {0, 63, ""},           {99, 10, ""},          {kFreq, 63, "1000.0 Hz"},
  };
  for (const auto& c : cases) {
    std::memset(text, 'x', sizeof text);
    // Passes the control's current host value for gain and frequency, and 0 for any other index.
    EXPECT_EQ(effect.GetControlValueText(c.index,
                                         effect.ControlAt(kGain)->GetHostValue() * (c.index == kGain) +
                                             (c.index == kFreq) * effect.ControlAt(kFreq)->GetHostValue(),
                                         text, c.length),
              0);
    EXPECT_STREQ(text, c.expected) << c.index << " " << c.length;
  }
  uint8_t pstr[64];
  std::memset(pstr, 0xAA, sizeof pstr);
  // A limit larger than the 64-byte buffer still yields "0.0 dB". An unknown index writes a zero
  // length byte.
  EXPECT_EQ(effect.ControlValueToText(kGain, 0, pstr, 200), 0);
  EXPECT_EQ(PStrView(pstr), "0.0 dB");
  std::memset(pstr, 0xAA, sizeof pstr);
  EXPECT_EQ(effect.ControlValueToText(42, 0, pstr, 20), 0);
  EXPECT_EQ(pstr[0], 0);
  char name[64];
  std::memset(name, 'x', sizeof name);
  int16_t out = 5;
  // The 'x' fill shows that the name was terminated after "Freq", and out is reset from 5 to 0.
  EXPECT_EQ(effect.GetControlNameOfSize(kFreq, name, 4, KovaFourCC("QcTL"), &out), 0);
  EXPECT_STREQ(name, "Freq");
  EXPECT_EQ(out, 0);
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(effect.GetControlName(77, name), 0);
  EXPECT_STREQ(name, "");
  int32_t value = 0;
  EXPECT_EQ(effect.TextToControlValue(kGain, &value, "6 dB"), 0);
  EXPECT_EQ(value, ValueToControl(6.0, -24.0, 24.0));
  // Text that does not parse fails and leaves the previously parsed value in place.
  EXPECT_EQ(effect.TextToControlValue(kGain, &value, "loud"), kErrUnexpected);
  EXPECT_EQ(value, ValueToControl(6.0, -24.0, 24.0));
}

TEST(EffectProcess, HostControlWritesCountAndSaturate) {
  InitedEffect fixture;
  TestEffect& effect = fixture.effect;
  int32_t count = -1;
  effect.GetControlChangeCount(&count);
  const int32_t start = count;
  // 0x7FFFFFF0 plus 0x20 would overflow int32 and instead saturates at kControlMax. Likewise
  // 0x80000005 minus 0x10 saturates at kControlMin. The four writes to gain add exactly 4 to the
  // change count, and the write to absent control 99 adds nothing.
  EXPECT_EQ(effect.SetControlValueFromHost(kGain, 0x7FFFFFF0), 0);
  EXPECT_EQ(effect.IncrementControlValueFromHost(kGain, 0x20), 0);
  EXPECT_EQ(effect.ControlAt(kGain)->GetHostValue(), kControlMax);
  EXPECT_EQ(effect.SetControlValueFromHost(kGain, static_cast<int32_t>(0x80000005u)), 0);
  EXPECT_EQ(effect.IncrementControlValueFromHost(kGain, -0x10), 0);
  EXPECT_EQ(effect.ControlAt(kGain)->GetHostValue(), kControlMin);
  EXPECT_EQ(effect.SetControlValueFromHost(99, 5), 0);  // an absent control: nothing happens
  effect.GetControlChangeCount(&count);
  EXPECT_EQ(count, start + 4);
}

}  // namespace
