/*
 * Tests the VST 2 effect layer that keeps a bank of programs and hands it to the host as one
 * chunk. The tests cover what the effect declares to the host, how selecting a program pushes its
 * values through setParameter, and how getChunk and setChunk save and restore the bank in either
 * byte order. Each test builds a TestEdition over a temporary settings root, so construction
 * starts from the factory bank, and reads the edition's log of setParameter and host calls to see
 * what was applied. A damaged chunk must be refused whole, leaving the bank as it was. Names,
 * parameter indices and values are checked at their limits.
 */
#include "presets/preset_system_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "tests/presets/byte_builder.h"
#include "tests/presets/test_edition.h"
#include "tests/support/temp_settings.h"

namespace {

using presettest::ByteBuilder;
using presettest::HostEvent;
using presettest::kParams;
using presettest::kPrograms;
using presettest::TestEdition;

// The bank is a 32-byte header followed by 30 records of 192 bytes: 32 + 30 × 192 = 5792.
constexpr std::size_t kChunkBytes = 5792;
// A record is a 24-byte name followed by 42 four-byte values: 24 + 42 × 4 = 192.
constexpr std::size_t kRecordBytes = 192;

// Skips the header, the earlier records and the record's own name. For example, program 11, value
// 40 gives 32 + 2112 + 24 + 160 = 2328, and program 29, value 41 gives 5788, the last four bytes
// of the chunk.
std::size_t valueOffset(int program, int index) {
  return 32 + program * kRecordBytes + 24 + 4 * index;
}

void setChunkValue(std::vector<std::uint8_t>& chunk, int program, int index, float value) {
  // Writes the float's bits least significant byte first, the order in which the chunk stores
  // values, whatever the order of the machine running the test.
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int b = 0; b < 4; ++b) chunk[valueOffset(program, index) + b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

// The same chunk as a machine of the other byte order writes it: header words and values reversed.
std::vector<std::uint8_t> otherByteOrder(std::vector<std::uint8_t> chunk) {
  // Only the header words and the values are reversed; names are byte strings and keep their
  // order.
  presettest::reverseWords(chunk, 0, 32);
  for (int k = 0; k < kPrograms; ++k)
    presettest::reverseWords(chunk, valueOffset(k, 0), valueOffset(k, 0) + 4 * kParams);
  return chunk;
}

class PresetSystemEffect : public testing::Test {
 protected:
  testsupport::TempSettingsRoot settingsRoot;  // no stored defaults: the factory bank stays
  TestEdition effect;

  // Takes the chunk by value so setChunk reads a buffer the test owns; returns setChunk's answer,
  // 0 for accepted and -1 for refused.
  VstInt32 load(std::vector<std::uint8_t> chunk) {
    return effect.setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()));
  }
};

// The host sees a single program and receives the whole bank as a chunk.
TEST_F(PresetSystemEffect, DeclaresOneProgramOfChunksToTheHost) {
  const AEffect* record = effect.getAeffect();
  EXPECT_EQ(record->numPrograms, 1);
  EXPECT_EQ(record->numParams, kParams);
  EXPECT_EQ(record->uniqueID, presettest::kTestId);
  EXPECT_NE(record->flags & effFlagsProgramChunks, 0);
  EXPECT_EQ(effect.getUniqueID(), presettest::kTestId);
  EXPECT_FALSE(effect.isLoadingProgram());
}

TEST_F(PresetSystemEffect, ChunkAfterConstructionIsTheFactoryBank) {
  ByteBuilder expected;
  // Header: the version bytes, the identity as four characters, program count 30, current program
  // 0, then 16 zero bytes to reach 32.
  expected.byte(0).byte(0).byte(0).byte(1).byte('T').byte('Z').byte('R').byte('K').word(30).word(0).zeros(16);
  for (int k = 0; k < kPrograms; ++k) {
    expected.name(presettest::kFactoryNames[k]);  // the last one cut to its first 24 characters
    for (int i = 0; i < kParams; ++i) expected.number(presettest::factoryValue(k, i));
  }
  // Checks the layout arithmetic first, so a size mismatch is reported as such rather than as a
  // content difference.
  ASSERT_EQ(expected.bytes.size(), kChunkBytes);
  EXPECT_EQ(effect.chunk(), expected.bytes);
}

// Loading the (missing) default bank selects program 0 before the blob is refused; the edition then
// applies program 0 itself.
TEST_F(PresetSystemEffect, ConstructionAppliesProgramZero) {
  auto twice = presettest::programApplied(effect, 0);
  twice.insert(twice.end(), twice.begin(), twice.end());
  EXPECT_EQ(effect.log, twice);
}

// programApplied lists 42 setParameter events flagged as loading, then UpdateDisplay, BeginEdit
// and EndEdit on parameter 0; entry 5 carries factoryValue(7, 5) = 40/64.
TEST_F(PresetSystemEffect, SelectProgramAppliesEveryValueThenReportsOneEditGesture) {
  effect.log.clear();
  effect.selectProgram(7);
  EXPECT_EQ(effect.log, presettest::programApplied(effect, 7));
  EXPECT_EQ(effect.log[5].value, presettest::factoryValue(7, 5));
  EXPECT_EQ(effect.getCurrentProgramIndex(), 7);
  // getProgram stays 0 because the host sees one program; the selected program is reported by
  // getCurrentProgramIndex.
  EXPECT_EQ(effect.getProgram(), 0);
  EXPECT_FALSE(effect.isLoadingProgram());
  EXPECT_EQ(effect.getParameter(5), presettest::factoryValue(7, 5));
}

TEST_F(PresetSystemEffect, SelectProgramOutsideTheBankIsIgnored) {
  effect.selectProgram(4);
  const auto before = effect.chunk();
  // -1 and 30 lie just outside the 30 programs, and INT_MIN and INT_MAX lie at the ends of the
  // index type; none may log anything or change the selection or the bank.
  for (const VstInt32 n : {-1, 30, INT_MIN, INT_MAX}) {
    effect.log.clear();
    effect.selectProgram(n);
    EXPECT_TRUE(effect.log.empty()) << n;
    EXPECT_EQ(effect.getCurrentProgramIndex(), 4);
  }
  EXPECT_EQ(effect.chunk(), before);
}

TEST_F(PresetSystemEffect, SetChunkRestoresEveryRecordAndAppliesTheStoredProgram) {
  effect.selectProgram(5);
  effect.setParameter(3, 0.875f);
  effect.setCurrentProgramName("Saved");
  // The saved chunk carries the edited value, the new name and current program 5.
  const auto saved = effect.chunk();

  // The settings root is still empty, so this edition also starts from the factory bank; its log
  // is cleared so only the load's events remain.
  TestEdition restored;
  restored.log.clear();
  ASSERT_EQ(restored.setChunk(const_cast<std::uint8_t*>(saved.data()), static_cast<VstInt32>(saved.size())), 0);
  EXPECT_EQ(restored.chunk(), saved);
  EXPECT_EQ(restored.getCurrentProgramIndex(), 5);
  EXPECT_EQ(restored.log, presettest::programApplied(restored, 5));
  EXPECT_EQ(restored.programValue(5, 3), 0.875f);
}

TEST_F(PresetSystemEffect, ChunkOfTheOtherByteOrderLoadsTheSamePrograms) {
  effect.selectProgram(2);
  effect.setParameter(0, 0.3f);
  const auto native = effect.chunk();

  TestEdition restored;
  // The reversed copy lives until the end of this statement, which is long enough for setChunk to
  // read it.
  ASSERT_EQ(restored.setChunk(otherByteOrder(native).data(), static_cast<VstInt32>(kChunkBytes)), 0);
  // The loaded bank is written back in native order, byte for byte equal to the original.
  EXPECT_EQ(restored.chunk(), native);
  EXPECT_EQ(restored.getCurrentProgramIndex(), 2);
}

TEST_F(PresetSystemEffect, StoredCurrentProgramOutsideTheBankLoadsWithoutApplying) {
  // 30 is one past the last program; 0xFFFFFFFF is the largest word, or -1 when read as signed.
  for (const std::uint32_t stored : {30u, 0xFFFFFFFFu}) {
    auto chunk = effect.chunk();
    // A changed value proves the records were loaded even though no program is applied.
    setChunkValue(chunk, 9, 1, 0.125f);
    // Offset 12 holds the stored current program, written here in the machine's own order.
    std::memcpy(chunk.data() + 12, &stored, 4);
    effect.log.clear();
    ASSERT_EQ(load(chunk), 0);
    EXPECT_TRUE(effect.log.empty());
    EXPECT_EQ(effect.programValue(9, 1), 0.125f);
    // The selection stays at program 0 from construction, since the stored number names no
    // program.
    EXPECT_EQ(effect.getCurrentProgramIndex(), 0);
  }
}

struct ChunkDamage {
  const char* label;
  std::function<void(std::vector<std::uint8_t>&)> apply;
};

// Each entry damages a chunk that would otherwise load; the test applies one entry at a time to a
// fresh copy.
const ChunkDamage kChunkDamages[] = {
    {"one byte short", [](auto& c) { c.pop_back(); }},
    {"one byte long", [](auto& c) { c.push_back(0); }},
    {"foreign ID", [](auto& c) { c[4] ^= 1; }},
    {"foreign version", [](auto& c) { c[3] = 2; }},
    {"foreign version in the other byte order",
     [](auto& c) {
       c = otherByteOrder(c);
       // Byte 0 of the reversed header holds what byte 3 holds natively, so the reversed chunk now
       // carries version 2.
       c[0] = 2;
     }},
    {"ID of the other order, version native", [](auto& c) { presettest::reverseWords(c, 4, 8); }},
    {"wrong program count", [](auto& c) { c[8] = 29; }},
    // Late in the bank: everything before it has already passed.
    {"NaN", [](auto& c) { setChunkValue(c, 29, 41, std::numeric_limits<float>::quiet_NaN()); }},
    {"infinity", [](auto& c) { setChunkValue(c, 12, 0, std::numeric_limits<float>::infinity()); }},
    {"minus infinity", [](auto& c) { setChunkValue(c, 0, 7, -std::numeric_limits<float>::infinity()); }},
    {"NaN in the other byte order",
     [](auto& c) {
       // The NaN is written before the reversal, so its bytes end up in the other order along with
       // everything else.
       setChunkValue(c, 20, 20, std::numeric_limits<float>::quiet_NaN());
       c = otherByteOrder(c);
     }},
};

TEST_F(PresetSystemEffect, RefusedChunksAnswerMinusOneAndChangeNothing) {
  effect.selectProgram(3);
  effect.setParameter(1, 0.9f);
  const auto before = effect.chunk();
  for (const ChunkDamage& damage : kChunkDamages) {
    SCOPED_TRACE(damage.label);
    auto chunk = before;
    setChunkValue(chunk, 0, 0, 0.0625f);  // would show if anything were loaded
    // Current program 6 differs from the selected program 3, so an accepted load would also change
    // the selection and the log.
    chunk[12] = 6;
    damage.apply(chunk);
    effect.log.clear();
    // A -1 answer with an empty log and an unchanged chunk shows the refusal came before any
    // record was written, even for damage at the very end of the bank.
    EXPECT_EQ(load(chunk), -1);
    EXPECT_TRUE(effect.log.empty());
    EXPECT_EQ(effect.chunk(), before);
  }
  // A null buffer given with the correct size is refused as well.
  EXPECT_EQ(effect.setChunk(nullptr, static_cast<VstInt32>(kChunkBytes)), -1);
  EXPECT_EQ(effect.chunk(), before);
}

TEST_F(PresetSystemEffect, FiniteValuesOutsideTheRangeAreClampedSoTheProgramCanBeSavedAgain) {
  auto chunk = effect.chunk();
  // 1.5 and -0.25 lie outside 0 to 1 and are clamped to 1 and 0; the smallest denormal is finite
  // and inside the range, so it is kept unchanged.
  setChunkValue(chunk, 4, 0, 1.5f);
  setChunkValue(chunk, 4, 1, -0.25f);
  setChunkValue(chunk, 4, 2, std::numeric_limits<float>::denorm_min());
  ASSERT_EQ(load(chunk), 0);
  EXPECT_EQ(effect.programValue(4, 0), 1.0f);
  EXPECT_EQ(effect.programValue(4, 1), 0.0f);
  EXPECT_EQ(effect.programValue(4, 2), std::numeric_limits<float>::denorm_min());

  // Program 4 is encoded as a preset and then decoded into program 0, which must then hold the
  // clamped 1.0.
  effect.selectProgram(4);
  auto& editor = effect.recordingEditor();
  const auto preset = editor.encodePreset();
  effect.selectProgram(0);
  editor.decodePreset(preset, false);
  EXPECT_EQ(effect.programValue(0, 0), 1.0f) << "the clamped program loads again as a preset";
}

TEST_F(PresetSystemEffect, SetChunkAcceptsTheBufferGetChunkHandedOut) {
  void* data = nullptr;
  // The test edits the buffer getChunk handed out, changing a value and the current program, and
  // passes the same pointer back to setChunk.
  const VstInt32 size = effect.getChunk(&data);
  ASSERT_EQ(size, static_cast<VstInt32>(kChunkBytes));
  auto* bytes = static_cast<std::uint8_t*>(data);
  const float value = 0.8125f;
  std::memcpy(bytes + valueOffset(11, 40), &value, 4);
  bytes[12] = 11;
  ASSERT_EQ(effect.setChunk(data, size), 0);
  EXPECT_EQ(effect.programValue(11, 40), value);
  EXPECT_EQ(effect.getCurrentProgramIndex(), 11);
}

TEST_F(PresetSystemEffect, GetChunkWithoutAnOutPointerAnswersNothing) {
  // With no out pointer there is nowhere to put the buffer, so the size answered is 0.
  EXPECT_EQ(effect.getChunk(nullptr), 0);
}

TEST_F(PresetSystemEffect, ProgramNamesByIndex) {
  struct Case {
    VstInt32 index;
    bool found;
    std::string name;
  };
  const Case cases[] = {
      {0, true, "Factory 0"}, {29, true, "The last factory program"}, {30, false, ""}, {-1, false, ""}};
  for (const Case& c : cases) {
    char text[64];
    // Filling with '#' makes any byte written past the terminator visible.
    std::fill(std::begin(text), std::end(text), '#');
    EXPECT_EQ(effect.getProgramNameIndexed(0, c.index, text), c.found) << c.index;
    if (c.found) {
      EXPECT_EQ(std::string(text), c.name);
      // A found name is at most 24 characters plus a terminator, so bytes from index 25 on stay
      // '#'; "The last factory program" is the 24-character cut of the 29-character factory name.
      EXPECT_TRUE(std::all_of(text + 25, std::end(text), [](char ch) { return ch == '#'; }));
    } else {
      // An index outside the bank returns false and writes nothing.
      EXPECT_TRUE(std::all_of(std::begin(text), std::end(text), [](char ch) { return ch == '#'; }));
    }
  }
}

TEST_F(PresetSystemEffect, HostRenameKeepsTwentyFourCharactersAndShowsThemInTheStrip) {
  effect.selectProgram(6);
  effect.log.clear();
  auto& editor = effect.recordingEditor();
  editor.strip.clear();
  // The name is 30 characters long; only the first 24, ending in a space, are kept.
  char longName[] = "A thirty character long name!!";
  effect.setProgramName(longName);

  char name[64];
  std::fill(std::begin(name), std::end(name), '#');
  effect.getProgramName(name);
  EXPECT_EQ(std::string(name), "A thirty character long ");
  EXPECT_TRUE(std::all_of(name + 25, std::end(name), [](char ch) { return ch == '#'; }));
  EXPECT_EQ(std::string(effect.programName(6).data()), "A thirty character long ");
  using presettest::StripEvent;
  // The strip shows the new name in its field and as the title of menu entry 6, the selected
  // program.
  EXPECT_EQ(editor.strip, (std::vector<StripEvent>{{StripEvent::Kind::NameField, 0, "A thirty character long "},
                                                   {StripEvent::Kind::MenuTitle, 6, "A thirty character long "}}));
  EXPECT_TRUE(effect.log.empty()) << "a host rename does not ask the host to refresh";
}

TEST_F(PresetSystemEffect, CurrentProgramNameAsksTheHostToRefresh) {
  effect.selectProgram(2);
  effect.log.clear();
  effect.setCurrentProgramName("Guitar Track");
  EXPECT_EQ(std::string(effect.programName(2).data()), "Guitar Track");
  // A null name leaves the stored name unchanged, yet the host is still asked to refresh, which is
  // why the log holds two UpdateDisplay events.
  effect.setCurrentProgramName(nullptr);
  EXPECT_EQ(std::string(effect.programName(2).data()), "Guitar Track");
  EXPECT_EQ(effect.log, (std::vector<HostEvent>{{HostEvent::Kind::UpdateDisplay}, {HostEvent::Kind::UpdateDisplay}}));
}

TEST_F(PresetSystemEffect, ParametersOutsideTheProgramAreIgnored) {
  const auto before = effect.chunk();
  for (const VstInt32 index : {42, -1, INT_MIN}) {
    // Calls the base class directly, because TestEdition treats indices 42 to 83 as extra
    // parameters; the base class answers -1 for any index outside the 42 program parameters and
    // stores nothing.
    effect.CPresetSystemEffect::setParameter(index, 0.5f);
    EXPECT_EQ(effect.CPresetSystemEffect::getParameter(index), -1.0f) << index;
  }
  EXPECT_EQ(effect.chunk(), before);
}

TEST_F(PresetSystemEffect, StoredParameterValuesStayNormalised) {
  effect.setParameter(4, 0.375f);
  EXPECT_EQ(effect.getParameter(4), 0.375f);
  // NaN is dropped and the old value kept, while finite values outside 0 to 1 are clamped.
  effect.setParameter(4, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(effect.getParameter(4), 0.375f);
  effect.setParameter(4, 1.25f);
  EXPECT_EQ(effect.getParameter(4), 1.0f);
  effect.setParameter(4, -3.0f);
  EXPECT_EQ(effect.getParameter(4), 0.0f);
}

TEST_F(PresetSystemEffect, TheHostCannotSwitchPrograms) {
  effect.selectProgram(1);
  const auto before = effect.chunk();
  effect.log.clear();
  // The host's setProgram changes neither the selection nor the bank, and logs nothing.
  effect.setProgram(5);
  EXPECT_EQ(effect.getProgram(), 0);
  EXPECT_EQ(effect.getCurrentProgramIndex(), 1);
  EXPECT_EQ(effect.chunk(), before);
  EXPECT_TRUE(effect.log.empty());
}

TEST_F(PresetSystemEffect, GlobalValuesGoIntoEveryProgram) {
  // Parameter 40 is set in all 30 programs; parameter 39 keeps its factory value, so only the
  // named index changes.
  effect.setValueInAllPrograms(40, 0.625f);
  for (int k = 0; k < kPrograms; ++k) EXPECT_EQ(effect.programValue(k, 40), 0.625f) << k;
  EXPECT_EQ(effect.programValue(0, 39), presettest::factoryValue(0, 39));
}

// Through the host's entry points, names never exceed what the host's buffers hold.
TEST_F(PresetSystemEffect, HostTextStaysBounded) {
  AEffect* record = effect.getAeffect();
  char name[64];
  std::fill(std::begin(name), std::end(name), '#');
  // Goes through the AEffect dispatcher as a host would, with a 64-byte buffer; the 29-character
  // factory name arrives cut to 24.
  record->dispatcher(record, effGetProgramNameIndexed, 29, 0, name, 0.0f);
  EXPECT_EQ(std::string(name), "The last factory program");
  std::fill(std::begin(name), std::end(name), '#');
  record->dispatcher(record, effGetProgramName, 0, 0, name, 0.0f);
  EXPECT_EQ(std::string(name), "Factory 0");
}

TEST(PresetSystemEffectWithoutEditor, WorksWithoutAnEditor) {
  testsupport::TempSettingsRoot settingsRoot;
  // Without an editor, renaming and loading editor defaults must still work; the name lands in
  // program 0, the program selected at construction.
  TestEdition effect(false);
  char name[] = "Renamed";
  effect.setProgramName(name);
  effect.loadEditorDefaults();
  EXPECT_EQ(std::string(effect.programName(0).data()), "Renamed");
}

}  // namespace
