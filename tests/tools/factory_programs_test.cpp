/*
 * Checks reading a factory bank chunk and choosing a program from it, first on bytes built here
 * and then on a real plug-in. BankBytes lays out a 32-byte header of eight 32-bit words, then for
 * each program a 24-byte name and kParams floats. Each damage case alters one part of that layout
 * and expects parseBankChunk to refuse it with a reason. The fixture loads the plug-in, reads its
 * bank, applies the chosen program and reads back every parameter.
 */
#include "tools/factory_programs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/vsthost/vst_host.h"
#include "tests/support/temp_settings.h"

namespace {

using vsthostcli::findProgram;
using vsthostcli::parseBankChunk;

constexpr VstInt32 kId = fourCharCode('T', 'e', 's', 't');
constexpr VstInt32 kParams = 2;

// A bank as the plug-ins lay it out, with program p's value i set to p + i / 10.
class BankBytes {
 public:
  explicit BankBytes(std::vector<std::string> names) : names(std::move(names)) {}

  // The header words are, in order, a version word, the unique ID, the program count and five
  // zeros. The first zero is read as the current program and the last four as reserved. Words are
  // appended in the machine's own byte order.
  std::vector<std::uint8_t> build() const {
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t word :
         {0x01000000u, static_cast<std::uint32_t>(kId), static_cast<std::uint32_t>(names.size()), 0u, 0u, 0u, 0u, 0u})
      append(bytes, word);
    for (std::size_t p = 0; p < names.size(); ++p) {
      char name[24] = {};
      // Longer names are cut at 24 bytes and shorter ones are zero-padded, so a name of exactly 24
      // bytes keeps no terminator.
      std::memcpy(name, names[p].data(), std::min<std::size_t>(names[p].size(), sizeof(name)));
      bytes.insert(bytes.end(), name, name + sizeof(name));
      // With two parameters each record is 24 + 2 * 4 = 32 bytes, so a two-program bank is 32 + 2
      // * 32 = 96 bytes.
      for (VstInt32 i = 0; i < kParams; ++i) append(bytes, static_cast<float>(p) + static_cast<float>(i) / 10.0f);
    }
    return bytes;
  }

 private:
  template <typename Value>
  static void append(std::vector<std::uint8_t>& bytes, Value value) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(value));
  }

  std::vector<std::string> names;
};

void setWord(std::vector<std::uint8_t>& bytes, std::size_t index, std::uint32_t word) {
  std::memcpy(bytes.data() + index * 4, &word, sizeof(word));
}

TEST(BankChunk, ReadsEveryProgramsNameAndValues) {
  // A name of all 24 bytes has no terminator in the chunk.
  const auto bytes = BankBytes({"Init", "Warm", "A name of twenty-four ch"}).build();
  std::string error;
  const auto programs = parseBankChunk(bytes, kId, kParams, error);
  ASSERT_TRUE(programs) << error;
  ASSERT_EQ(programs->size(), 3u);
  EXPECT_EQ((*programs)[0].name, "Init");
  EXPECT_EQ((*programs)[2].name, "A name of twenty-four ch");
  EXPECT_EQ((*programs)[1].values, (std::vector<float>{1.0f, 1.1f}));
  EXPECT_EQ((*programs)[2].values, (std::vector<float>{2.0f, 2.1f}));
}

TEST(BankChunk, RefusesAnythingLaidOutOtherwise) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    VstInt32 numParams;
    const char* reason;
  };
  // Sizes follow the layout: claiming 3 programs expects 32 + 3 * 32 = 128 bytes, and one trailing
  // byte makes 97. Three parameters make each record 24 + 12 = 36 bytes, so two programs need 32 +
  // 72 = 104. Byte 31 is the last of the reserved words.
  const Case cases[] = {
      {"shorter than a header", [](auto& b) { b.resize(31); }, kParams, "31 bytes, fewer than a bank header"},
      {"empty", [](auto& b) { b.clear(); }, kParams, "0 bytes, fewer than a bank header"},
      {"byte-swapped version", [](auto& b) { setWord(b, 0, 1); }, kParams, "bank version word"},
      {"another plug-in's bank", [](auto& b) { setWord(b, 1, 7); }, kParams, "unique ID 7"},
      {"no programs", [](auto& b) { setWord(b, 2, 0); }, kParams, "holds 0 programs"},
      {"current program beyond the bank", [](auto& b) { setWord(b, 3, 2); }, kParams, "current program 2"},
      {"reserved bytes used", [](auto& b) { b[31] = 1; }, kParams, "last 16 bytes are not zero"},
      {"a record too few", [](auto& b) { setWord(b, 2, 3); }, kParams, "not the 128 that 3 programs"},
      {"trailing bytes", [](auto& b) { b.push_back(0); }, kParams, "has 97 bytes, not the 96"},
      {"values of another parameter count", [](auto&) {}, kParams + 1, "not the 104"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh, well-formed two-program bank, so only its own damage is
    // tested.
    auto bytes = BankBytes({"Init", "Warm"}).build();
    c.damage(bytes);
    std::string error;
    EXPECT_FALSE(parseBankChunk(bytes, kId, c.numParams, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(ProgramChoice, TakesANumberOrAnExactName) {
  const std::vector<std::string> names{"Default", "Warm", "7", "Mix heavyDriven Tape"};
  struct Case {
    std::string_view selection;
    std::optional<std::size_t> index;
    const char* reason;
  };
  // A selection that reads as a number is taken as an index first, so "7" is out of range rather
  // than matching the program named 7. Names match exactly, counting case and trailing spaces. An
  // empty reason matches any error text.
  const Case cases[] = {
      {"1", 1, ""},
      {"Warm", 1, ""},
      {"Mix heavyDriven Tape", 3, ""},
      {"7", std::nullopt, "program 7 is out of range: the plug-in has programs 0 to 3"},
      {"-1", std::nullopt, "out of range"},
      {"warm", std::nullopt, "no program named \"warm\"; its programs are \"Default\", \"Warm\", \"7\""},
      {"Warm ", std::nullopt, "no program named"},
      {"", std::nullopt, "no program named \"\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(findProgram(c.selection, names, error), c.index) << c.selection;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.selection << ": " << error;
  }
}

// The first real plug-in that keeps its programs this way.
class Emberline2Programs : public ::testing::Test {
 protected:
  // On a missing bank or program it records a failure and returns an empty vector, so the callers'
  // comparisons fail instead of indexing past the bank.
  std::vector<float> valuesAfter(std::string_view selection) {
    vsthost::Host host;
    EXPECT_TRUE(host.load(EMBERLINE_EMBERLINE2)) << host.error();
    host.open();
    host.setSampleRate(48000.0f);
    host.setBlockSize(512);
    host.mainsChanged(true);
    std::string error;
    const auto bank = vsthostcli::readFactoryBank(host, error);
    EXPECT_TRUE(bank) << error;
    if (!bank) return {};
    const auto index = findProgram(selection, bank->names, error);
    EXPECT_TRUE(index) << error;
    if (!index) return {};
    vsthostcli::applyProgram(host, bank->programs[*index]);
    std::vector<float> values;
    // Reads every parameter the plug-in reports, so the returned size equals its numParams.
    for (VstInt32 i = 0; i < host.effect()->numParams; ++i) values.push_back(host.getParameter(i));
    host.mainsChanged(false);
    return values;
  }

  testsupport::TempSettingsRoot settings;
};

TEST_F(Emberline2Programs, NameAndNumberSelectTheSameProgram) {
  const std::vector<float> byName = valuesAfter("Mix heavyDriven Tape");
  ASSERT_EQ(byName.size(), 42u);
  EXPECT_EQ(valuesAfter("12"), byName);
  EXPECT_NE(valuesAfter("Default"), byName);
  EXPECT_NE(valuesAfter("MultiBandCompLim Heavy"), byName);
}

}  // namespace
