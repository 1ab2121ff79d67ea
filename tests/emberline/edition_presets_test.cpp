// The first edition's programs: the factory bank derived from the full edition's, the host chunk and
// the preset and bank blobs at this edition's sizes in either byte order, and the refusal of
// everything the full edition wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editions/emberline2/emberline2.h"
#include "presets/preset_blobs.h"
#include "tests/emberline/edition_instance.h"

namespace {

using editiontest::chunkValue;
using editiontest::chunkValueOffset;
using editiontest::chunkWord;
using editiontest::Instance;
using editiontest::kParams;
using editiontest::kPrograms;
using editiontest::reverseWord;
using editiontest::WithEditor;

// 32 header bytes plus 30 records of 216 bytes.
constexpr std::size_t kChunkBytes = 6512;
// 5 header bytes plus one 216-byte record.
constexpr std::size_t kPresetBytes = 221;
// 5 header bytes plus thirty 216-byte records.
constexpr std::size_t kBankBytes = 6485;
constexpr std::size_t kExtraBytes = 197;
constexpr std::size_t kBlobHeaderBytes = 5;
constexpr std::uint32_t kUniqueId = 0x5671456C;  // 'VqEl'

// The value a factory program holds as this edition describes it, independent of how it is built.
float describedFactoryValue(int program, int index) {
  // This check comes first and applies to every program: from index 22 on, only 28 and 34 hold 1.
  // Programs 7 through 12 then override index 18 to 1 and index 20 to 0; all other values come
  // from the full edition's bank.
  if (index >= 22) return index == 28 || index == 34 ? 1.0f : 0.0f;
  const bool finalizeOrTape = program >= 7 && program <= 12;
  if (finalizeOrTape && index == 18) return 1.0f;
  if (finalizeOrTape && index == 20) return 0.0f;
  return emberline2::kFactoryPrograms[program].values[index];
}

class EditionPresets : public ::testing::Test {
 protected:
  testsupport::TempSettingsRoot settingsRoot;
};

TEST_F(EditionPresets, FactoryProgramsFollowTheFullEditionWithTheirOwnExceptions) {
  const auto& programs = emberline::factoryPrograms();
  for (int k = 0; k < kPrograms; ++k) {
    SCOPED_TRACE(k);
    EXPECT_STREQ(programs[k].name, emberline2::kFactoryPrograms[k].name);
    for (int i = 0; i < kParams; ++i) EXPECT_EQ(programs[k].values[i], describedFactoryValue(k, i)) << "value " << i;
  }
  // Names at 7 and 12 pin both ends of the range that takes the override.
  EXPECT_STREQ(programs[7].name, "Mix Finalize 1");
  EXPECT_STREQ(programs[12].name, "Mix heavyDriven Tape");
}

TEST_F(EditionPresets, NewInstanceHoldsTheFactoryBankWithProgramZeroApplied) {
  Instance instance;
  const std::vector<std::uint8_t> chunk = instance.host.getChunk();
  for (int k = 0; k < kPrograms; ++k)
    for (int i = 0; i < kParams; ++i)
      ASSERT_EQ(chunkValue(chunk, k, i), describedFactoryValue(k, i)) << "program " << k << " value " << i;
  EXPECT_EQ(chunkValue(chunk, 7, 18), 1.0f);
  EXPECT_EQ(chunkValue(chunk, 7, 20), 0.0f);
  // A new instance applies program 0, whose name is "Default", and the host's values equal program
  // 0's described values.
  EXPECT_EQ(instance.host.programName(), "Default");
  for (int i = 0; i < kParams; ++i) EXPECT_EQ(instance.host.getParameter(i), describedFactoryValue(0, i)) << i;
}

TEST_F(EditionPresets, ChunkIsHeaderAndThirtyRecords) {
  Instance instance;
  const std::vector<std::uint8_t> chunk = instance.host.getChunk();
  ASSERT_EQ(chunk.size(), kChunkBytes);
  // Words are read in native order: word 1 is the ID, word 2 the program count and word 3 must be
  // 0.
  EXPECT_EQ(chunkWord(chunk, 0), 0x01000000u);
  EXPECT_EQ(chunkWord(chunk, 1), kUniqueId);
  EXPECT_EQ(chunkWord(chunk, 2), 30u);
  EXPECT_EQ(chunkWord(chunk, 3), 0u);
  // Each record: the name in 24 bytes, then 48 values.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data() + 32 + 29 * 216)), "Track Tape Fast");
  // The last value of program 29 ends exactly at the chunk's end: offset 6508 plus 4 bytes.
  EXPECT_EQ(chunkValueOffset(29, 47) + 4, kChunkBytes);
}

TEST_F(EditionPresets, ChunkOfTheOtherByteOrderRestoresTheSameState) {
  Instance writer;
  writer.host.setParameter(4, 0.8125f);
  writer.host.setParameter(40, 0.375f);
  // The WEQ slot is included, so the reversal also carries a value that never switches
  // oversampling.
  writer.host.setParameter(31, 1.0f);
  const std::vector<std::uint8_t> native = writer.host.getChunk();

  std::vector<std::uint8_t> reversed = native;
  // Reverses all eight header words (the 32 bytes) and every value; the names are left unchanged.
  for (int word = 0; word < 8; ++word) reverseWord(reversed, 4 * word);
  for (int k = 0; k < kPrograms; ++k)
    for (int i = 0; i < kParams; ++i) reverseWord(reversed, chunkValueOffset(k, i));
  ASSERT_NE(reversed, native);

  Instance reader;
  EXPECT_EQ(reader.host.setChunk(reversed), 0);
  // The reader must accept the reversed chunk and write it back out in native order, identical to
  // the writer's chunk.
  EXPECT_EQ(reader.host.getChunk(), native);
  EXPECT_EQ(reader.host.getParameter(4), 0.8125f);
  EXPECT_EQ(reader.host.getParameter(40), 0.375f);
  EXPECT_EQ(reader.host.getParameter(31), 1.0f);
}

TEST_F(EditionPresets, FullEditionChunksAreRefused) {
  Instance source;
  const std::vector<std::uint8_t> own = source.host.getChunk();

  std::vector<std::uint8_t> otherId = own;
  const auto fullId = static_cast<std::uint32_t>(emberline2::config().presets.uniqueId);
  // Replaces word 1, the ID at byte offset 4, with the full edition's ID while keeping this
  // edition's size.
  std::memcpy(otherId.data() + 4, &fullId, sizeof fullId);

  vsthost::Host fullHost;
  // Builds the full edition's effect directly, to obtain a chunk it wrote itself.
  ASSERT_TRUE(fullHost.attach([](audioMasterCallback cb) { return (new emberline2::Emberline(cb))->getAeffect(); }));
  const std::vector<std::uint8_t> fullChunk = fullHost.getChunk();
  ASSERT_EQ(fullChunk.size(), 5792u);

  Instance instance;
  // Drive is moved off its factory value, so a refused chunk that still reset the state would be
  // caught.
  instance.host.setParameter(4, 0.9f);
  const std::vector<std::uint8_t> before = instance.host.getChunk();
  for (const std::vector<std::uint8_t>& refused : {fullChunk, otherId}) {
    // Both refusals return −1 and leave the chunk byte-identical to before.
    EXPECT_EQ(instance.host.setChunk(refused), -1);
    EXPECT_EQ(instance.host.getChunk(), before);
  }
}

TEST_F(EditionPresets, BlobSizes) {
  Instance instance(WithEditor::Yes);
  const emberline::EmberlineEditor& editor = instance.editor();
  EXPECT_EQ(editor.encodePreset().size(), kPresetBytes);
  EXPECT_EQ(editor.encodeBank().size(), kBankBytes);
  EXPECT_EQ(editor.encodeExtraParameters().size(), kExtraBytes);
}

TEST_F(EditionPresets, PresetAndBankOfTheOtherByteOrderLoad) {
  Instance writer(WithEditor::Yes);
  writer.host.setParameter(4, 0.8125f);
  writer.host.setParameter(40, 0.375f);
  writer.effect->setCurrentProgramName("Swapped");
  const std::vector<std::uint8_t> preset = writer.editor().encodePreset();
  const std::vector<std::uint8_t> bank = writer.editor().encodeBank();

  // Written on a machine of the other byte order: the ID and every value reversed, names as they are.
  auto reverse = [](std::vector<std::uint8_t> blob, int programs) {
    reverseWord(blob, 0);
    for (int k = 0; k < programs; ++k)
      for (int i = 0; i < kParams; ++i) reverseWord(blob, kBlobHeaderBytes + k * 216 + 24 + 4 * i);
    return blob;
  };

  Instance reader(WithEditor::Yes);
  reader.editor().decodePreset(reverse(preset, 1), false);
  EXPECT_EQ(reader.host.programName(), "Swapped");
  EXPECT_EQ(reader.host.getParameter(4), 0.8125f);
  EXPECT_EQ(reader.host.getParameter(40), 0.375f);
  // Re-encoding must reproduce the writer's native blob exactly, showing that the name and every
  // value survived.
  EXPECT_EQ(reader.editor().encodePreset(), preset);

  Instance bankReader(WithEditor::Yes);
  bankReader.editor().decodeBank(reverse(bank, kPrograms), false);
  EXPECT_EQ(bankReader.editor().encodeBank(), bank);
}

TEST_F(EditionPresets, FullEditionPresetsAndBanksAreIgnored) {
  const presets::PresetConfig& full = emberline2::config().presets;
  const presets::PresetConfig& own = emberline::config().presets;
  Instance instance(WithEditor::Yes);
  instance.host.setParameter(4, 0.9f);
  const presets::ProgramData program = instance.effect->programData(0);
  const std::vector<presets::ProgramData> bank = instance.effect->allPrograms();

  // The full edition's own blob, and one of this edition's size under the full edition's ID.
  std::vector<std::uint8_t> fullPreset(presets::presetBlobBytes(full));
  ASSERT_EQ(fullPreset.size(), 197u);
  std::memcpy(fullPreset.data(), &full.uniqueId, 4);
  fullPreset[4] = presets::kPresetBlobType;
  std::vector<std::uint8_t> ownSizePreset = presets::encodePresetBlob(own, program);
  std::memcpy(ownSizePreset.data(), &full.uniqueId, 4);
  std::vector<std::uint8_t> ownSizeBank = presets::encodeBankBlob(own, bank);
  std::memcpy(ownSizeBank.data(), &full.uniqueId, 4);

  const std::vector<std::uint8_t> before = instance.host.getChunk();
  instance.editor().decodePreset(fullPreset, false);
  EXPECT_EQ(instance.host.getChunk(), before);
  instance.editor().decodePreset(ownSizePreset, false);
  EXPECT_EQ(instance.host.getChunk(), before);
  // A refused bank still selects program 0 first, which is already current.
  instance.editor().decodeBank(ownSizeBank, false);
  EXPECT_EQ(instance.host.getChunk(), before);
}

TEST_F(EditionPresets, StoredDefaultPresetLivesUnderThisEditionsWord) {
  {
    // The instance ends with this block, so the stored file is examined after it is gone.
    Instance first(WithEditor::Yes);
    first.host.setParameter(4, 0.8125f);
    first.editor().storeDefaultPreset();
  }
  const std::filesystem::path stored = settingsRoot.path() / "Emberline10" / "DefaultPreset";
  ASSERT_TRUE(std::filesystem::exists(stored));
  // The stored default is one preset blob, 221 bytes, beginning with this edition's ID in native
  // order.
  EXPECT_EQ(std::filesystem::file_size(stored), kPresetBytes);
  std::ifstream in(stored, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(chunkWord(bytes, 0), kUniqueId);

  Instance next(WithEditor::Yes);
  // A new instance with an editor starts from the stored default without further calls, so Drive
  // reads 0.8125.
  EXPECT_EQ(next.host.getParameter(4), 0.8125f);
}

}  // namespace
