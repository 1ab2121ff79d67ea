/*
 * Tests the byte-level helpers of the program store: reversing the bytes of a word, storing a
 * program name in its 24 bytes and cutting it for display, and how ProgramStore lays out records
 * and checks indices. The name cases run as a parameterised suite. Each case stores text into a
 * record and compares the stored bytes, the shown text and the value bytes, which must stay
 * untouched.
 */
#include "presets/program_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using presets::kProgramNameBytes;

TEST(SwapBytes32, ReversesTheWordInPlace) {
  std::uint8_t word[6] = {0xAA, 1, 2, 3, 4, 0xBB};
  // Only the four bytes from the given pointer are reversed; the marker bytes on either side show
  // that nothing outside the word is touched.
  presets::swapBytes32(word + 1);
  EXPECT_EQ(std::vector<std::uint8_t>(word, word + 6), (std::vector<std::uint8_t>{0xAA, 4, 3, 2, 1, 0xBB}));
  EXPECT_EQ(presets::byteSwapped(0x01020304u), 0x04030201u);
}

struct NameCase {
  const char* label;
  std::string text;
  std::string stored;  // the 24 name bytes, without padding
  std::string shown;   // what hosts and the strip are given
};

// "é" is C3 A9, "€" is E2 82 AC: a name cut at 24 bytes keeps those bytes, but is not shown ending
// inside either. An 8-bit code page's "é" is E9, which UTF-8 reads as the start of a character.
const NameCase kNameCases[] = {
    {"empty", "", "", ""},
    {"short", "Guitar Track", "Guitar Track", "Guitar Track"},
    {"exactly 24", std::string(24, 'a'), std::string(24, 'a'), std::string(24, 'a')},
    {"longer is cut", "A thirty character long name!!", "A thirty character long ", "A thirty character long "},
    {"two-byte character across the cut", std::string(23, 'a') + "\xC3\xA9", std::string(23, 'a') + "\xC3",
     std::string(23, 'a')},
    {"three-byte character across the cut", std::string(22, 'a') + "\xE2\x82\xAC" + "b",
     std::string(22, 'a') + "\xE2\x82", std::string(22, 'a')},
    {"three-byte character ends at the cut", std::string(21, 'a') + "\xE2\x82\xAC" + "b",
     std::string(21, 'a') + "\xE2\x82\xAC", std::string(21, 'a') + "\xE2\x82\xAC"},
    {"two-byte character ends at the cut", std::string(22, 'a') + "\xC3\xA9" + "b", std::string(22, 'a') + "\xC3\xA9",
     std::string(22, 'a') + "\xC3\xA9"},
    {"8-bit text shorter than a name is kept", "Caf\xE9", "Caf\xE9", "Caf\xE9"},
    {"8-bit character ending a full name", "Mastering First Aid Caf\xE9", "Mastering First Aid Caf\xE9",
     "Mastering First Aid Caf"},
};

class ProgramNames : public testing::TestWithParam<NameCase> {};

TEST_P(ProgramNames, StoreKeepsTheBytesAndCopyCutsAtACharacterBoundaryAndTerminates) {
  const NameCase& c = GetParam();
  // The record for two values is filled with 0xEE, so any write past the 24 name bytes shows.
  std::vector<std::uint8_t> record(presets::programRecordBytes(2), 0xEE);
  presets::storeProgramName(record, c.text.c_str());

  std::vector<std::uint8_t> expected(c.stored.begin(), c.stored.end());
  // The expected name is zero padded to its full 24 bytes.
  expected.resize(kProgramNameBytes, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(record.begin(), record.begin() + kProgramNameBytes), expected);
  EXPECT_TRUE(std::all_of(record.begin() + kProgramNameBytes, record.end(), [](auto b) { return b == 0xEE; }))
      << "the values must stay untouched";
  EXPECT_EQ(std::string(presets::storedProgramNameText(record).data()), c.stored);

  char out[40];
  std::fill(std::begin(out), std::end(out), '#');
  presets::copyProgramName(record, out);
  EXPECT_EQ(std::string(out), c.shown);
  // copyProgramName writes at most 24 bytes and a terminator, so from index 25 on the buffer stays
  // '#'.
  EXPECT_TRUE(std::all_of(out + kProgramNameBytes + 1, std::end(out), [](char ch) { return ch == '#'; }));
  // shownProgramName applies the same cut to the raw text, without going through a record.
  EXPECT_EQ(std::string(presets::shownProgramName(c.text.c_str()).data()), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramNames, testing::ValuesIn(kNameCases), [](const auto& info) {
  std::string label = info.param.label;
  // Test parameter names may hold only letters, digits and underscores, so every other character
  // of the label becomes '_'.
  std::replace_if(
      label.begin(), label.end(), [](char ch) { return !std::isalnum(ch); }, '_');
  return label;
});

// A name handed over without a terminator must not be read past its 24 bytes (the sanitizer build
// sees an overread of this exactly-sized allocation).
TEST(ProgramNameBound, ReadsNoMoreThanTwentyFourBytes) {
  // The text is exactly 24 bytes with no terminator; programNameLength must stop at 24, and a null
  // pointer counts as length 0.
  const auto text = std::make_unique<char[]>(kProgramNameBytes);
  std::fill_n(text.get(), kProgramNameBytes, 'x');
  EXPECT_EQ(presets::programNameLength(text.get()), kProgramNameBytes);
  std::vector<std::uint8_t> record(presets::programRecordBytes(1));
  presets::storeProgramName(record, text.get());
  EXPECT_EQ(std::string(presets::programNameText(record).data()), std::string(24, 'x'));
  EXPECT_EQ(presets::programNameLength(nullptr), 0u);
}

// A raw record name (from a blob) that ends inside a character is shown without the broken tail.
TEST(ProgramNameBound, CopyDropsABrokenTailOfARawName) {
  std::vector<std::uint8_t> record(presets::programRecordBytes(1), 0);
  std::fill_n(record.begin(), 23, 'a');
  // 0xC3 starts a two-byte character, and the name's 24 bytes end before that character is
  // complete.
  record[23] = 0xC3;
  EXPECT_EQ(std::string(presets::programNameText(record).data()), std::string(23, 'a'));
}

TEST(ProgramStore, RecordsLieBackToBackWithNameThenValues) {
  // Three parameters per program and two programs, so each record is programRecordBytes(3) long.
  presets::ProgramStore store(3, 2);
  ASSERT_EQ(store.bytes().size(), 2 * presets::programRecordBytes(3));
  store.setValue(1, 2, 0.5f);
  // Offset of program 1, value 2: one full record, then the 24-byte name, then two 4-byte values.
  const std::size_t at = presets::programRecordBytes(3) + 24 + 2 * 4;
  const std::vector<std::uint8_t> bytes = store.bytes();
  // 0.5f has the bits 0x3F000000, stored least significant byte first.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + 4),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x3F}));
  EXPECT_EQ(store.value(1, 2), 0.5f);

  presets::ProgramData data;
  data.name[0] = 'Z';
  data.values = {0.25f};  // fewer than P: the rest become 0
  // This value is set before setProgram so that the zero filling of missing values shows by
  // overwriting it.
  store.setValue(0, 1, 0.75f);
  store.setProgram(0, data);
  const auto back = store.program(0);
  EXPECT_EQ(back.name, data.name);
  EXPECT_EQ(back.values, (std::vector<float>{0.25f, 0.0f, 0.0f}));
}

TEST(ProgramStore, IndexTestsAreUnsigned) {
  const presets::ProgramStore store(42, 30);
  // ProgramStore(42, 30) holds 30 programs of 42 parameters; negative indices fail just like
  // indices past the end.
  EXPECT_TRUE(store.hasProgram(0));
  EXPECT_TRUE(store.hasProgram(29));
  EXPECT_FALSE(store.hasProgram(30));
  EXPECT_FALSE(store.hasProgram(-1));
  EXPECT_TRUE(store.hasParameter(41));
  EXPECT_FALSE(store.hasParameter(42));
  // The smallest 32-bit value, passed as a wider signed integer, is rejected as well.
  EXPECT_FALSE(store.hasParameter(-2147483648LL));
}

}  // namespace
