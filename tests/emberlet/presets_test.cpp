// The edition's factory programs and the sizes and byte orders of everything that carries them: the
// host chunk, preset and bank files.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editions/emberlet/edition.h"
#include "editions/emberline2/emberline2.h"
#include "presets/preset_blobs.h"
#include "tests/emberlet/rig.h"

namespace {

using namespace emberlet;
using emberlettest::Rig;

// Where each of this edition's program values sits in the full edition's programs; -1 where this
// edition keeps 0 in every program.
constexpr std::array<int, kNumParams> kFullEditionIndex{
    0,   // Process
    1,   // Mode, single band in all of them
    2,   // Mono Stereo
    3,   // Link
    6,   // Speed
    7,   // Release
    4,   // Drive
    -1,  //
    11,  // LowFreq, kept in the program only
    9,   // LowAdjust
    10,  // HighFreq, kept in the program only
    8,   // HighAdjust
    5,   // Knee
    14,  // Output
    21,  // Meters
    22,  // MeterType
    23,  // the reserved time
    -1, -1, -1, -1, -1,
};

TEST(EmberletFactoryPrograms, FollowTheFullEditionsTrackPrograms) {
  for (int k = 0; k < kNumPrograms; ++k) {
    const auto& full = emberline2::kFactoryPrograms[kFullEditionProgramOf[k]];
    SCOPED_TRACE(full.name);
    EXPECT_STREQ(kFactoryPrograms[k].name, full.name);
    for (int i = 0; i < kNumParams; ++i) {
      const float expected = kFullEditionIndex[i] < 0 ? 0.0f : full.values[kFullEditionIndex[i]];
      EXPECT_EQ(kFactoryPrograms[k].values[i], expected) << "index " << i;
    }
  }
}

TEST(EmberletFactoryPrograms, FillTheStoreAndProgramZeroIsApplied) {
  Rig rig;
  for (int k = 0; k < kNumPrograms; ++k) {
    EXPECT_EQ(rig.host.programNameIndexed(k), std::optional<std::string>(kFactoryPrograms[k].name));
    for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(rig.effect->programValue(k, i), kFactoryPrograms[k].values[i]);
  }
  EXPECT_EQ(rig.host.programNameIndexed(12), std::optional<std::string>("Track Tape Fast"));
  EXPECT_FALSE(rig.host.programNameIndexed(13).has_value());
  EXPECT_EQ(rig.host.programName(), "Default");
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(rig.host.getParameter(i), kFactoryPrograms[0].values[i]) << i;
}

std::uint32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t word;
  std::memcpy(&word, bytes.data() + offset, sizeof word);
  return word;
}

std::vector<std::uint8_t> byteSwappedWords(std::vector<std::uint8_t> bytes, std::size_t from, std::size_t to) {
  for (std::size_t at = from; at + 4 <= to; at += 4) presets::swapBytes32(bytes.data() + at);
  return bytes;
}

TEST(EmberletChunk, LayoutAndEitherByteOrder) {
  Rig rig;
  const std::vector<std::uint8_t> chunk = rig.host.getChunk();
  ASSERT_EQ(chunk.size(), 1488u);
  EXPECT_EQ(wordAt(chunk, 0), 0x01000000u);
  EXPECT_EQ(wordAt(chunk, 4), static_cast<std::uint32_t>(fourCharCode('V', 'q', 'E', 't')));
  EXPECT_EQ(wordAt(chunk, 8), 13u);
  EXPECT_EQ(wordAt(chunk, 12), 0u);
  for (int k = 0; k < kNumPrograms; ++k) {
    const std::size_t record = 32 + 112 * static_cast<std::size_t>(k);
    EXPECT_STREQ(reinterpret_cast<const char*>(chunk.data() + record), kFactoryPrograms[k].name);
    float speed;
    std::memcpy(&speed, chunk.data() + record + 24 + 4 * kSpeed, sizeof speed);
    EXPECT_EQ(speed, kFactoryPrograms[k].values[kSpeed]);
  }

  // Written on a machine of the other byte order: header and values reversed, names as they are.
  std::vector<std::uint8_t> other = byteSwappedWords(chunk, 0, 32);
  for (int k = 0; k < kNumPrograms; ++k) {
    const std::size_t values = 32 + 112 * static_cast<std::size_t>(k) + 24;
    other = byteSwappedWords(std::move(other), values, values + 4 * kNumParams);
  }
  rig.set(kSpeed, 0.1f);
  ASSERT_NE(rig.host.getChunk(), chunk);
  EXPECT_EQ(rig.host.setChunk(other), 0);
  EXPECT_EQ(rig.host.getChunk(), chunk);
  EXPECT_EQ(rig.host.getParameter(kSpeed), 1.0f);

  // Another edition's chunk, or one of the wrong size, changes nothing.
  std::vector<std::uint8_t> foreign = chunk;
  const std::uint32_t fullId = static_cast<std::uint32_t>(fourCharCode('K', 'R', 'Z', 'T'));
  std::memcpy(foreign.data() + 4, &fullId, sizeof fullId);
  EXPECT_EQ(rig.host.setChunk(foreign), -1);
  std::vector<std::uint8_t> longer = chunk;
  longer.resize(5792);
  EXPECT_EQ(rig.host.setChunk(longer), -1);
}

TEST(EmberletFiles, SizesAndEitherByteOrder) {
  const presets::PresetConfig& config = editionPresets();
  presets::ProgramData program;
  program.values.assign(kFactoryPrograms[3].values.begin(), kFactoryPrograms[3].values.end());
  presets::storeProgramName(program.name, kFactoryPrograms[3].name);
  const std::vector<presets::ProgramData> bank(kNumPrograms, program);

  struct Row {
    const char* what;
    std::vector<std::uint8_t> blob;
    std::size_t size;
  };
  const std::vector<Row> rows = {{"preset", presets::encodePresetBlob(config, program), 117},
                                 {"bank", presets::encodeBankBlob(config, bank), 1461},
                                 {"extra", presets::encodeExtraBlob(config, program.values), 93}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(row.blob.size(), row.size);
    EXPECT_EQ(wordAt(row.blob, 0), static_cast<std::uint32_t>(config.uniqueId));
  }

  // The same preset from a machine of the other byte order: ID and values reversed.
  const std::size_t presetSize = rows[0].blob.size();
  std::vector<std::uint8_t> other = byteSwappedWords(rows[0].blob, 0, 4);
  other = byteSwappedWords(std::move(other), 5 + 24, presetSize);
  const auto decoded = presets::decodePresetBlob(config, other, false);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->values, program.values);
  EXPECT_EQ(presets::programNameText(*decoded), presets::programNameText(program));

  const auto decodedBank = presets::decodeBankBlob(config, rows[1].blob, false);
  ASSERT_TRUE(decodedBank.has_value());
  EXPECT_EQ(decodedBank->size(), static_cast<std::size_t>(kNumPrograms));
  // A bank of the same size under the full edition's ID is not this edition's.
  std::vector<std::uint8_t> foreign = rows[1].blob;
  const std::uint32_t fullId = static_cast<std::uint32_t>(emberline2::config().presets.uniqueId);
  std::memcpy(foreign.data(), &fullId, sizeof fullId);
  EXPECT_FALSE(presets::decodeBankBlob(config, foreign, false).has_value());
}

}  // namespace
