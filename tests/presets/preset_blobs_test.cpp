/*
 * Checks the preset, bank and extra blob encoders and decoders against byte images written out by
 * hand or built with ByteBuilder. Each blob starts with a four-byte ID and one more byte.
 * classifyBlob compares that ID with the edition's and reports native, swapped or foreign order.
 * Each decoder combines that order with a reversed flag to decide how to read the value words.
 * Damaged blobs, values outside 0..1 and reversed reads that leave that range must all be refused,
 * while 0 and 1 themselves are accepted.
 */
#include "presets/preset_blobs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tests/presets/byte_builder.h"
#include "tests/presets/test_edition.h"

namespace {

// ByteBuilder() with no flag writes its words low byte first, so its images equal the encoder's
// native output only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "the expected images are little-endian");

using presets::ProgramData;
using presettest::ByteBuilder;
using presettest::kTestId;

// Small enough to write the expected images out by hand.
constexpr presets::PresetConfig kTiny{kTestId, 2, 2, "Tiny", {}};

// Copies the name byte by byte until its terminating zero or the end of the name array, whichever
// comes first; the rest of the array keeps ProgramData's default bytes, and the values are moved
// in.
ProgramData program(const char* name, std::vector<float> values) {
  ProgramData data;
  for (std::size_t i = 0; name[i] != 0 && i < data.name.size(); ++i) data.name[i] = static_cast<std::uint8_t>(name[i]);
  data.values = std::move(values);
  return data;
}

// A float whose byte-reversed bits are the given value, for building "other byte order" content.
float reversedBitsOf(std::uint32_t bits) {
  // Example: reversedBitsOf(0x3F000000), the bits of 0.5f, gives the float whose bits are
  // 0x0000003F, a tiny positive denormal.
  return std::bit_cast<float>(presets::byteSwapped(bits));
}

// The ID itself gives Native, its byte swap gives Swapped, and any other word, zero included,
// gives Foreign.
TEST(ClassifyBlob, SwappedIsTestedFirst) {
  const std::uint32_t id = static_cast<std::uint32_t>(kTestId);
  EXPECT_EQ(presets::classifyBlob(id, kTestId), presets::BlobOrder::Native);
  EXPECT_EQ(presets::classifyBlob(presets::byteSwapped(id), kTestId), presets::BlobOrder::Swapped);
  EXPECT_EQ(presets::classifyBlob(id + 1, kTestId), presets::BlobOrder::Foreign);
  EXPECT_EQ(presets::classifyBlob(0, kTestId), presets::BlobOrder::Foreign);
  // A palindromic code is its own byte swap, so both tests match it; the expected Swapped shows
  // that the swapped test wins.
  const VstInt32 palindrome = fourCharCode('A', 'B', 'B', 'A');
  EXPECT_EQ(presets::classifyBlob(static_cast<std::uint32_t>(palindrome), palindrome), presets::BlobOrder::Swapped);
}

TEST(BlobLayout, PresetIsIdTypeNameValues) {
  const auto blob = presets::encodePresetBlob(kTiny, program("Lead", {0.5f, 1.0f}));
  // 37 bytes in all: the 4-byte ID, one byte, a 24-byte zero-padded name and two values; 0.5f is
  // 0x3F000000 and is stored low byte first as 00 00 00 3F.
  const std::vector<std::uint8_t> expected = {'T',  'Z',  'R',  'K',  0x21,  // ID, '!'
                                              'L',  'e',  'a',  'd',  0,    0,    0,    0,   0, 0,
                                              0,    0,    0,    0,    0,    0,    0,    0,   0, 0,  // name
                                              0,    0,    0,    0,                                  // name (end)
                                              0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F};      // 0.5, 1.0
  EXPECT_EQ(blob, expected);
  // An empty ProgramData still encodes to the full size; 197 = 5 + 24 + 4 × 42 for the test
  // configuration.
  EXPECT_EQ(presets::encodePresetBlob(presettest::kTestConfig, {}).size(), 197u);
}

TEST(BlobLayout, BankIsIdTypeThenRecords) {
  const std::vector<ProgramData> bank = {program("One", {0.25f, 0.0f}), program("Two", {1.0f, 0.75f})};
  // A bank has no count and no gap: after the ID and its single byte, each program follows as a
  // 24-byte name and then its values.
  const auto expected = ByteBuilder()
                            .word(static_cast<std::uint32_t>(kTestId))
                            .byte(0x37)
                            .name("One")
                            .number(0.25f)
                            .number(0.0f)
                            .name("Two")
                            .number(1.0f)
                            .number(0.75f)
                            .bytes;
  EXPECT_EQ(presets::encodeBankBlob(kTiny, bank), expected);
  // 5765 = 5 + 30 × 192, where each record is a 24-byte name plus 42 four-byte values, the same
  // value count the preset size implies.
  EXPECT_EQ(presets::encodeBankBlob(presettest::kTestConfig, {}).size(), 5765u);
}

TEST(BlobLayout, ExtraIsIdTypeValues) {
  const std::vector<float> values = {0.125f, 0.5f};
  const auto expected =
      ByteBuilder().word(static_cast<std::uint32_t>(kTestId)).byte(0x0B).number(0.125f).number(0.5f).bytes;
  // The extra blob carries no name; its values follow the 5-byte header directly, so 173 = 5 + 4 ×
  // 42 for the test configuration.
  EXPECT_EQ(presets::encodeExtraBlob(kTiny, values), expected);
  EXPECT_EQ(presets::encodeExtraBlob(presettest::kTestConfig, {}).size(), 173u);
}

// The other machine's blob: every word (ID and values) byte-reversed, names as they are.
std::vector<std::uint8_t> otherOrderPreset(const ProgramData& p) {
  // ByteBuilder(true) writes each word high byte first, which on this host reverses the encoder's
  // order; all 24 name bytes, padding included, go in unchanged.
  return ByteBuilder(true)
      .word(static_cast<std::uint32_t>(kTestId))
      .byte(0x21)
      .name(std::string(reinterpret_cast<const char*>(p.name.data()), 24))
      .number(p.values[0])
      .number(p.values[1])
      .bytes;
}

// otherOrder picks the hand-built reversed blob, reversed is the flag passed to the decoder, and
// expectReversedValues says which value set must come out.
struct OrderCase {
  const char* label;
  bool otherOrder;
  bool reversed;
  bool expectReversedValues;
};

// The reversed flag undoes what the ID's order implies: a native blob is read reversed, a swapped
// blob as stored.
const OrderCase kOrderCases[] = {
    {"native", false, false, false},
    {"native read reversed", false, true, true},
    {"other order", true, false, false},
    {"other order read reversed", true, true, true},
};

TEST(BlobByteOrder, PresetBankAndExtraFollowTheIdAndTheReversedFlag) {
  // Both values and their byte reversals lie in 0..1 (the reversals are tiny denormals).
  const std::vector<float> values = {0.5f, 0.25f};
  const std::vector<float> reversedValues = {reversedBitsOf(0x3F000000), reversedBitsOf(0x3E800000)};
  ASSERT_TRUE(presets::isUnitValue(reversedValues[0]) && presets::isUnitValue(reversedValues[1]));
  const ProgramData p = program("Pad", values);

  for (const OrderCase& c : kOrderCases) {
    SCOPED_TRACE(c.label);
    // The decoder swaps once for a swapped ID and once more for the flag, so the result is
    // reversed exactly when the flag is set, whichever order the blob was written in.
    const auto& expected = c.expectReversedValues ? reversedValues : values;

    const auto presetBlob = c.otherOrder ? otherOrderPreset(p) : presets::encodePresetBlob(kTiny, p);
    const auto preset = presets::decodePresetBlob(kTiny, presetBlob, c.reversed);
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->name, p.name);
    EXPECT_EQ(preset->values, expected);

    auto bankBlob = presets::encodeBankBlob(kTiny, std::vector<ProgramData>{p, p});
    auto extraBlob = presets::encodeExtraBlob(kTiny, values);
    if (c.otherOrder) {
      // The other-order bank is made by reversing the encoder's words: first the ID at bytes 0..4,
      // then, for each record k, the 8 value bytes that start 24 bytes into the record at 5 + k ×
      // programRecordBytes.
      presettest::reverseWords(bankBlob, 0, 4);
      for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t values0 = 5 + k * presets::programRecordBytes(kTiny) + 24;
        presettest::reverseWords(bankBlob, values0, values0 + 8);
      }
      // Byte 4 and the names are single bytes, so only the ID and the values from byte 5 to the
      // end are reversed.
      presettest::reverseWords(extraBlob, 0, 4);
      presettest::reverseWords(extraBlob, 5, extraBlob.size());
    }
    const auto bank = presets::decodeBankBlob(kTiny, bankBlob, c.reversed);
    ASSERT_TRUE(bank);
    ASSERT_EQ(bank->size(), 2u);
    EXPECT_EQ((*bank)[1].name, p.name);
    EXPECT_EQ((*bank)[1].values, expected);

    const auto extra = presets::decodeExtraBlob(kTiny, extraBlob, c.reversed);
    ASSERT_TRUE(extra);
    EXPECT_EQ(*extra, expected);
  }
}

TEST(BlobByteOrder, AReversedReadThatLeavesTheRangeIsRefused) {
  // 0x3F000080 reversed has its sign bit set, 0x3F000040 reversed is about 2.
  for (const std::uint32_t bits : {0x3F000080u, 0x3F000040u}) {
    // As stored, the second value is just above 0.5, so the plain read accepts it and only the
    // reversed read leaves the range.
    const auto blob = presets::encodePresetBlob(kTiny, program("X", {0.5f, std::bit_cast<float>(bits)}));
    EXPECT_TRUE(presets::decodePresetBlob(kTiny, blob, false));
    EXPECT_FALSE(presets::decodePresetBlob(kTiny, blob, true)) << std::hex << bits;
  }
}

// One way of spoiling a good blob; apply receives the decoder's reversed flag so that value damage
// is written the way that read will see it.
struct Damage {
  const char* label;
  std::function<void(std::vector<std::uint8_t>&, bool reversed)> apply;
};

// Writes value as the decoder will read it: byte-reversed for a reversed load.
void setValueAt(std::vector<std::uint8_t>& blob, std::size_t at, float value, bool reversed) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int b = 0; b < 4; ++b) blob[at + b] = static_cast<std::uint8_t>(bits >> (reversed ? 24 - 8 * b : 8 * b));
}

// Offsets of the last value, which a decoder reaches only after accepting everything before it.
const Damage kDamages[] = {
    {"foreign ID", [](auto& b, bool reversed) { b[0] ^= 1; }},
    {"zeroed ID", [](auto& b, bool reversed) { std::fill_n(b.begin(), 4, 0); }},
    {"wrong type", [](auto& b, bool reversed) { b[4] ^= 0x40; }},
    {"one byte short", [](auto& b, bool reversed) { b.pop_back(); }},
    {"one byte long", [](auto& b, bool reversed) { b.push_back(0); }},
    {"empty", [](auto& b, bool reversed) { b.clear(); }},
    {"above 1", [](auto& b, bool reversed) { setValueAt(b, b.size() - 4, 1.5f, reversed); }},
    {"below 0", [](auto& b, bool reversed) { setValueAt(b, b.size() - 4, -0.001f, reversed); }},
    {"NaN",
     [](auto& b, bool reversed) { setValueAt(b, b.size() - 4, std::numeric_limits<float>::quiet_NaN(), reversed); }},
    {"infinity",
     [](auto& b, bool reversed) { setValueAt(b, b.size() - 4, std::numeric_limits<float>::infinity(), reversed); }},
};

TEST(BlobRefusal, EveryDecoderRefusesDamagedBlobs) {
  const auto& config = presettest::kTestConfig;
  // Full-size blobs with every value at 0.5 are checked to decode first, so each later refusal
  // comes from the damage alone.
  std::vector<ProgramData> bank(presettest::kPrograms, program("Bank", std::vector<float>(presettest::kParams, 0.5f)));
  const auto goodPreset = presets::encodePresetBlob(config, bank[0]);
  const auto goodBank = presets::encodeBankBlob(config, bank);
  const auto goodExtra = presets::encodeExtraBlob(config, bank[0].values);
  ASSERT_TRUE(presets::decodePresetBlob(config, goodPreset, false));
  ASSERT_TRUE(presets::decodeBankBlob(config, goodBank, false));
  ASSERT_TRUE(presets::decodeExtraBlob(config, goodExtra, false));

  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.label);
    // Each damage is tried under both flags on fresh copies of the three good blobs.
    for (const bool reversed : {false, true}) {
      auto preset = goodPreset;
      auto bankBlob = goodBank;
      auto extra = goodExtra;
      damage.apply(preset, reversed);
      damage.apply(bankBlob, reversed);
      damage.apply(extra, reversed);
      EXPECT_FALSE(presets::decodePresetBlob(config, preset, reversed));
      EXPECT_FALSE(presets::decodeBankBlob(config, bankBlob, reversed));
      EXPECT_FALSE(presets::decodeExtraBlob(config, extra, reversed));
    }
  }
}

TEST(BlobRefusal, TheRangeEndsAreAccepted) {
  const auto blob = presets::encodePresetBlob(kTiny, program("Ends", {0.0f, 1.0f}));
  // The ends of the range are inclusive: exactly 0 and exactly 1 decode unchanged.
  const auto decoded = presets::decodePresetBlob(kTiny, blob, false);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->values, (std::vector<float>{0.0f, 1.0f}));
}

}  // namespace
