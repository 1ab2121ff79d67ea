// The parts of kova-host's commands that read what a module or a person gives it: value texts
// (to tell a control's mapping), --set values, chunk-file options.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/kova/chunk_files.h"
#include "tools/kova/control_mapping.h"
#include "tools/kova/instance_session.h"

namespace {

using namespace kovahostcli;

TEST(HostCommandParts, ValueTextsReadAsNumbersWithTheirUnitPrefix) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"1.5 kHz", 1500.0}, {"1000.0 Hz", 1000.0}, {"-3.46", -3.46}, {"+6.0 dB", 6.0}, {"  12", 12.0},
      {"250 ms", 0.25},    {"1.5 s", 1.5},        {"2k", 2.0},      {"m", std::nullopt}, {"On", std::nullopt},
      {"*", std::nullopt}, {"", std::nullopt},    {"5 MHz", 5e6},   {"0.5 m", 0.5},
  };
  for (const Case& c : cases) {
    const auto value = valueOfText(c.text);
    // ASSERT rather than EXPECT, so the dereference below never reaches an empty optional when
    // presence differs.
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
    if (value) {
      // The tolerance is relative, 1e-9 times the expected magnitude but never below 1e-9. For 5e6
      // that allows 0.005; for -3.46 it allows 3.46e-9.
      EXPECT_NEAR(*value, *c.value, 1e-9 * std::max(1.0, std::fabs(*c.value))) << c.text;
    }
  }
}

// Stepped controls map by step count: 2 steps give on-off and 5 give index. Continuous ones
// compare the middle text with the ends. 0.5 is halfway between 0 and 1, so linear. 632.5 Hz lies
// near the geometric middle of 20 Hz and 20 kHz, about 632.46, so log. 10.0 kHz lies near the
// arithmetic middle, 10010 Hz, so linear. 10 ms between 0 ms and 1 s fits neither, so piecewise.
// An unreadable low end such as "-inf" gives linear.
TEST(HostCommandParts, TheMappingFollowsFromKindStepsAndTheTextsAtTheEndsAndTheMiddle) {
  struct Case {
    bool continuous;
    int32_t steps;
    const char *low, *middle, *high;
    std::string_view mapping;
  };
  const Case cases[] = {
      {false, 2, "Off", "On", "On", "on-off"},
      {false, 5, "0", "2", "4", "index"},
      {true, 101, "0.0", "0.5", "1.0", "linear"},
      {true, 97, "-24.0 dB", "0.0 dB", "24.0 dB", "linear"},
      {true, 0, "20.0 Hz", "632.5 Hz", "20.0 kHz", "log"},
      {true, 0, "20.0 Hz", "10.0 kHz", "20.0 kHz", "linear"},
      {true, 0, "0.0 ms", "10.0 ms", "1.0 s", "piecewise"},
      {true, 0, "-inf", "x", "y", "linear"},
  };
  // The middle text is streamed on failure because it is what tells most cases apart.
  for (const Case& c : cases)
    EXPECT_EQ(mappingName(c.continuous, c.steps, c.low, c.middle, c.high), c.mapping) << c.middle;
}

// parseControlSetting reads "index=value" with the index counted from 1, so "0=5" fails. A decimal
// value must fit a signed 32-bit int. A hex value may run to 0xFFFFFFFF and is taken as its bit
// pattern, so 0x80000000 gives INT32_MIN and 0xFFFFFFFF gives -1.
TEST(HostCommandParts, SetValuesAreControlNumbersFromOneWithFull32BitValues) {
  struct Case {
    const char* text;
    bool ok;
    int32_t index;
    int32_t value;
  };
  const Case cases[] = {
      {"1=0", true, 1, 0},
      {"2=-2147483648", true, 2, INT32_MIN},
      {"3=2147483647", true, 3, INT32_MAX},
      {"4=0x7FFFFFFF", true, 4, INT32_MAX},
      {"5=0x80000000", true, 5, INT32_MIN},
      {"6=0xFFFFFFFF", true, 6, -1},
      {"0=5", false, 0, 0},
      {"1=0x100000000", false, 0, 0},
      {"1=-2147483649", false, 0, 0},
      {"1=", false, 0, 0},
      {"=1", false, 0, 0},
      {"1=0.5", false, 0, 0},
      {"x=1", false, 0, 0},
      // Decimals are signed: past 2147483647 is no control value, not the bottom of the range.
      {"6=2147483648", false, 0, 0},
      {"6=4294967295", false, 0, 0},
      {"6=-0x1", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto setting = parseControlSetting(c.text, error);
    ASSERT_EQ(setting.has_value(), c.ok) << c.text;
    if (!setting) {
      // Every refusal must quote the whole text it was given in its error message.
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(setting->index, c.index) << c.text;
    EXPECT_EQ(setting->value, c.value) << c.text;
  }
}

// These are the published SHA-256 digests of the empty input and of "abc", written as 64 lowercase
// hex digits.
TEST(HostCommandParts, ChunkDigestsAreSha256) {
  EXPECT_EQ(sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex({'a', 'b', 'c'}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
