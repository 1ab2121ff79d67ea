// The controls chunk as other writers and later versions hand it back: entries in any order, entries
// that must not serve two controls, controls that cannot take their entry, and values that must
// come back unchanged from any number of saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "hostlib/core/tmx_error.h"
#include "hostlib/process/chunk_data_parser.h"
#include "tests/hostprocess/test_effect.h"

namespace {

using namespace hostlib;
using namespace hostprocesstest;

template <class Process>
struct Inited {
  Process effect;
  Inited() { effect.Init(); }
  ~Inited() { effect.Uninit(); }
};

// Values a save must carry: every control away from its default.
void SetAwayFromDefaults(TestEffect& effect) {
  effect.SetControlValue(kGain, ValueToControl(-7.5, -24.0, 24.0));
  effect.SetControlValue(kFreq, 123456789);
  effect.SetControlValue(kMode, IndexToControl(2, 0, 3));
  effect.SetControlValue(kInvert, kControlMax);
  effect.SetControlValue(kMix, -123456789);
}

// The source's entries as another writer might order them.
std::vector<uint8_t> ReorderedChunk(const std::vector<uint8_t>& saved, const std::vector<size_t>& order) {
  ChunkDataParser read;
  EXPECT_TRUE(read.Read(saved.data(), saved.size()));
  ChunkDataParser reordered;
  for (size_t i : order) {
    const std::string& name = read.GetName(i);
    if (read.GetType(i) == ChunkDataParser::kDouble) {
      double value = 0.0;
      EXPECT_TRUE(read.GetDouble(name, &value));
      reordered.AddDouble(name, value);
    } else {
      int32_t value = 0;
      EXPECT_TRUE(read.GetLong(name, &value));
      reordered.AddLong(name, value);
    }
  }
  return ChunkFrom(reordered);
}

TEST(ControlsChunk, EntriesInAnyOrderReachTheirControls) {
  Inited<TestEffect> source;
  SetAwayFromDefaults(source.effect);
  const auto saved = ChunkOf(source.effect);
  ASSERT_FALSE(saved.empty());
  // Entries in saved order: Gain, Freq, Mode, Inv , Mix .
  struct Case {
    const char* what;
    std::vector<size_t> order;
  } const cases[] = {
      {"as saved", {0, 1, 2, 3, 4}},   {"reversed", {4, 3, 2, 1, 0}}, {"rotated by two", {2, 3, 4, 0, 1}},
      {"last first", {4, 0, 1, 2, 3}}, {"shuffled", {3, 0, 4, 2, 1}}, {"pairs swapped", {1, 0, 3, 2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto chunk = ReorderedChunk(saved, c.order);
    Inited<TestEffect> target;
    EXPECT_EQ(CompareControlsChunk(target.effect, chunk), 0);
    EXPECT_EQ(SetControlsChunk(target.effect, chunk), 0);
    EXPECT_EQ(HostValues(target.effect), HostValues(source.effect));
    EXPECT_EQ(CompareControlsChunk(target.effect, chunk), 1);
  }
}

// A process whose controls carry small numbers as IDs, as the adapter's do: every entry is
// unnamed and the order alone tells them apart.
class UnnamedControls : public CEffectProcessOL {
 public:
  UnnamedControls() {
    for (uint32_t id = 2; id <= 4; ++id) AddControl(new CPluginControl_Linear(id, "Parameter", 0.0, 1.0, 0.01, 0.5, 1));
    AddControl(new CPluginControl_Discrete(5, "Choice", 0, 3, 0, 1));
  }
};

TEST(ControlsChunk, AnEntryServesOneControlOnly) {
  struct Entry {
    std::string name;
    double value;  // a long entry when the name starts with '#'
  };
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::vector<double> unnamedExpected;  // NaN: keeps its value
  };
  constexpr double keep = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"fewer entries than controls", {{"", 0.25}, {"", 0.75}}, {0.25, 0.75, keep}},
      {"one entry", {{"", 0.25}}, {0.25, keep, keep}},
      {"the discrete entry in the way", {{"", 0.25}, {"#", 2}, {"", 0.75}}, {0.25, keep, 0.75}},
      {"more entries than controls", {{"", 0.1}, {"", 0.2}, {"", 0.3}, {"#", 1}, {"", 0.9}}, {0.1, 0.2, 0.3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChunkDataParser parser;
    for (const Entry& e : c.entries) {
      if (e.name == "#") {
        parser.AddLong("", static_cast<int32_t>(e.value));
      } else {
        parser.AddDouble(e.name, e.value);
      }
    }
    auto chunk = ChunkFrom(parser);
    Inited<UnnamedControls> target;
    const auto before = HostValues(target.effect);
    EXPECT_EQ(SetControlsChunk(target.effect, chunk), 0);
    for (size_t i = 0; i < c.unnamedExpected.size(); ++i) {
      const double expected = c.unnamedExpected[i];
      const int32_t value = target.effect.ControlAt(static_cast<int32_t>(i) + 1)->GetHostValue();
      EXPECT_EQ(value, std::isnan(expected) ? before[i] : ValueToControl(expected, 0.0, 1.0)) << i;
    }
    // What the chunk would set is what the comparison sees: after setting it, nothing differs.
    EXPECT_EQ(CompareControlsChunk(target.effect, chunk), 1);
  }

  // A repeated named entry: the first goes to the control, the second to nobody.
  Inited<TestEffect> named;
  ChunkDataParser parser;
  parser.AddDouble("Gain", 6.0);
  parser.AddDouble("Gain", -6.0);
  auto chunk = ChunkFrom(parser);
  EXPECT_EQ(CompareControlsChunk(named.effect, chunk), 0);
  EXPECT_EQ(SetControlsChunk(named.effect, chunk), 0);
  EXPECT_EQ(named.effect.ControlAt(kGain)->GetHostValue(), ValueToControl(6.0, -24.0, 24.0));
  EXPECT_EQ(CompareControlsChunk(named.effect, chunk), 1);
}

// A control of no kind the chunk holds.
class OpaqueControl : public CPluginControl {
 public:
  std::uint32_t GetID() const override { return KovaFourCC("Opaq"); }
  std::int32_t GetValue() const override { return 0; }
  std::int32_t GetNumSteps() const override { return 1; }
  std::int32_t TextToValue(const char*) const override { return 0; }
  bool IsValidChar(char) const override { return false; }
  void GetName(char* buffer, int size, std::uint32_t) const override { CopyText(buffer, size, "Opaque"); }
  bool IsContinuous() const override { return false; }
  void ValueToText(char* buffer, int width, std::int32_t) const override { CopyText(buffer, width, ""); }
  std::uint8_t GetFlag() const override { return 0; }
};

class OpaqueFirst : public CEffectProcessOL {
 public:
  OpaqueFirst() {
    AddControl(new OpaqueControl);
    AddControl(new CPluginControl_Linear(KovaFourCC("Gain"), "Gain", -24.0, 24.0, 0.5, 0.0, 1));
    AddControl(new CPluginControl_Discrete(KovaFourCC("Mode"), "Mode", 0, 3, 0, 1));
  }
};

// Fails the application of the Freq control, by answering an error or by throwing.
class FailingFreq : public TestEffect {
 public:
  int32_t ApplyControlFromChunk(int32_t index, bool direct) override {
    if (index != kFreq) return TestEffect::ApplyControlFromChunk(index, direct);
    if (throws) ThrowTMXError(kErrControlIndex);
    return kErrUnexpected;
  }
  bool throws = false;
};

TEST(ControlsChunk, EveryControlIsVisitedAndAFailingOneKeepsItsValue) {
  {
    SCOPED_TRACE("a control of another kind stands first");
    Inited<OpaqueFirst> target;
    ChunkDataParser parser;
    parser.AddDouble("Gain", 6.0);
    parser.AddLong("Mode", 3);
    auto chunk = ChunkFrom(parser);
    int32_t result = -1;
    EXPECT_NO_THROW(result = SetControlsChunk(target.effect, chunk));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(target.effect.ControlAt(2)->GetHostValue(), ValueToControl(6.0, -24.0, 24.0));
    EXPECT_EQ(target.effect.ControlAt(3)->GetHostValue(), kControlMax);
  }
  Inited<TestEffect> source;
  SetAwayFromDefaults(source.effect);
  auto saved = ChunkOf(source.effect);
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "the application throws" : "the application answers an error");
    Inited<FailingFreq> target;
    target.effect.throws = throws;
    const auto before = HostValues(target.effect);
    int32_t result = -1;
    EXPECT_NO_THROW(result = SetControlsChunk(target.effect, saved));
    EXPECT_EQ(result, 0);
    auto expected = HostValues(source.effect);
    expected[kBypass - 1] = before[kBypass - 1];
    expected[kFreq - 1] = before[kFreq - 1];
    EXPECT_EQ(HostValues(target.effect), expected);
  }
}

// One control of every mapping the library offers, each over a range a product would use.
class EveryMapping : public CEffectProcessOL {
 public:
  EveryMapping() {
    AddControl(new CPluginControl_Linear(KovaFourCC("Gain"), "Gain", -24.0, 24.0, 0.5, 0.0, 1));
    AddControl(new CPluginControl_Linear(KovaFourCC("Unit"), "Unit", 0.0, 1.0, 0.01, 0.5, 1));
    AddControl(new CPluginControl_Log(KovaFourCC("Tone"), "Tone", 20.0, 20000.0, 200, 1000.0, 1));
    AddControl(
        new CPluginControl_Piecewise(KovaFourCC("Mix "), "Mix", {0.0, 50.0, 100.0}, {0.25, 0.75}, 101, 100.0, 1));
    AddControl(new CPluginControl_Piecewise(KovaFourCC("Pw3 "), "Three", {-10.0, 0.0, 1.0, 1000.0}, {0.2, 0.3, 0.5},
                                            101, 0.0, 1));
    AddControl(new CPluginControl_Discrete(KovaFourCC("Mode"), "Mode", 0, 3, 0, 1));
    AddControl(new CPluginControl_Discrete(KovaFourCC("Wide"), "Wide", -1000000, 1000000, 0, 1));
    AddControl(new CPluginControl_OnOff(KovaFourCC("Inv "), "Invert", 0, 1));
  }
};

constexpr int32_t kExtremes[] = {kControlMin, kControlMin + 1, -123456789, -1,         0,
                                 1,           123456789,       2147483646, kControlMax};

// A stored value the control can hold: any value for a continuous control, the value of the
// nearest index for a discrete one (its chunk entry is the index).
int32_t Holdable(const CPluginControl& control, int32_t value) {
  const auto* discrete = dynamic_cast<const CPluginControl_Discrete*>(&control);
  if (discrete == nullptr) return value;
  return IndexToControl(ControlToIndex(value, discrete->GetMin(), discrete->GetMax()), discrete->GetMin(),
                        discrete->GetMax());
}

TEST(ControlsChunk, SavesAndRestoresDoNotDrift) {
  std::vector<int32_t> values(std::begin(kExtremes), std::end(kExtremes));
  for (int64_t v = kControlMin + 12345; v < kControlMax; v += 40009397) values.push_back(static_cast<int32_t>(v));
  for (const int32_t value : values) {
    SCOPED_TRACE(value);
    Inited<EveryMapping> fixture;
    EveryMapping& effect = fixture.effect;
    for (int32_t i = 1; i <= effect.ControlCount(); ++i)
      effect.SetControlValue(i, Holdable(*effect.ControlAt(i), value));
    const auto first = HostValues(effect);
    const auto firstChunk = ChunkOf(effect);
    for (int cycle = 1; cycle <= 5; ++cycle) {
      auto chunk = ChunkOf(effect);
      ASSERT_EQ(SetControlsChunk(effect, chunk), 0);
      EXPECT_EQ(HostValues(effect), first) << "cycle " << cycle;
      EXPECT_EQ(ChunkOf(effect), firstChunk) << "cycle " << cycle;
    }
  }
}

// The double each continuous control saves for the stored values above, as saved before the
// mappings became exact round trips: the chunks of values that came back then are the same now.
TEST(ControlsChunk, SavedDoublesAreThoseOfEarlierSaves) {
  struct Case {
    const char* entry;
    uint64_t bits[std::size(kExtremes)];
  } const cases[] = {
      {"Gain",
       {0xC038000000000000, 0xC037FFFFFFD00000, 0xBFF613673D961360, 0xBE38000000000000, 0x3E38000000000000,
        0x3E52000000000000, 0x3FF6136740961370, 0x4037FFFFFFD00000, 0x4038000000000000}},
      {"Unit",
       {0x0000000000000000, 0x3DF0000000100000, 0x3FDE290CBADE290D, 0x3FDFFFFFFFE00000, 0x3FE0000000100000,
        0x3FE0000000300000, 0x3FE0EB79A2B0EB7A, 0x3FEFFFFFFFE00000, 0x3FF0000000000000}},
      {"Tone",
       {0x4034000000000000, 0x40340000008A27B4, 0x408034748CC2F931, 0x4083C3A4EDB653F2, 0x4083C3A4EE3EDABC,
        0x4083C3A4EEC76182, 0x40881AF8C0997F36, 0x40D387FFFF791538, 0x40D387FFFFFFFFFB}},
      // From 1 up these did not come back before; their saved bytes stay as they were all the same.
      {"Mix ",
       {0x0000000000000000, 0x3E69000000000000, 0x40503005FB4CAAAB, 0x4050AAAAAA9A0000, 0x4050AAAAAAAAAAAB,
        0x4050AAAAAABB5555, 0x4051254F5A08AAAB, 0x4058FFFFFFDEAAAA, 0x4058FFFFFFEF5556}},
      {"Pw3 ",
       {0xC024000000000000, 0xC023FFFFFF9C0000, 0x3FECEF1537400000, 0x3FEFFFFFFF955555, 0x3FF0000000000000,
        0x3FF000007CE00000, 0x404D373D4CF30000, 0x408F3FFFFF832000, 0x408F3FFFFFC19000}},
  };
  for (size_t k = 0; k < std::size(kExtremes); ++k) {
    Inited<EveryMapping> fixture;
    for (int32_t i = 1; i <= fixture.effect.ControlCount(); ++i)
      fixture.effect.SetControlValue(i, Holdable(*fixture.effect.ControlAt(i), kExtremes[k]));
    const auto chunk = ChunkOf(fixture.effect);
    ChunkDataParser parser;
    ASSERT_TRUE(parser.Read(chunk.data(), chunk.size()));
    for (const auto& c : cases) {
      double saved = 0.0;
      ASSERT_TRUE(parser.GetDouble(c.entry, &saved)) << c.entry;
      EXPECT_EQ(std::bit_cast<uint64_t>(saved), c.bits[k]) << c.entry << " " << kExtremes[k];
    }
  }
}

}  // namespace
