// Length-prefixed strings, conversions, throw-ifs and the component base.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "hostlib/core/component.h"
#include "hostlib/core/conversions.h"
#include "hostlib/core/pstring.h"
#include "hostlib/core/tmx_error.h"

namespace hostlib {
namespace {

// Reads a length-prefixed string into std::string so tests can compare it with text.
std::string P(const uint8_t* s) {
  return std::string(PStrView(s));
}

// A 300-byte buffer prefilled with 0xAB; only the first capacity bytes belong to the string, and
// the rest serve as the guard checked by guardIntact.
struct PBuffer {
  // Guard bytes around the buffer catch a write past its capacity.
  uint8_t bytes[300];
  int32_t capacity;
  explicit PBuffer(int32_t capacity, std::string_view start = "") : capacity(capacity) {
    std::fill(std::begin(bytes), std::end(bytes), 0xAB);
    // The start text is assigned within the capacity, so a start longer than capacity - 1 is cut.
    PStrAssign(bytes, start, capacity);
  }
  uint8_t* get() { return bytes; }
  bool guardIntact() const {
    return std::all_of(bytes + capacity, std::end(bytes), [](uint8_t b) { return b == 0xAB; });
  }
};

TEST(PStrTest, CopiesAndAppendsStayInsideTheDestination) {
  const std::string longText(300, 'x');
  struct Case {
    const char* what;
    std::string destination;
    std::string source;
    int32_t capacity;
    int32_t max;
    size_t expectedLength;
  };
  // The result keeps at most min(max, 255, capacity - 1) characters and never shortens the
  // destination: 250 a plus 10 b with max 255 stops at 255; a 30-byte text plus 5 in a 32-byte
  // buffer stops at 31; a max below the current length or a negative max appends nothing.
  const Case cases[] = {
      {"short append", "abc", "def", 256, 255, 6},
      {"append fills to 255", std::string(250, 'a'), std::string(10, 'b'), 256, 255, 255},
      {"max below length appends nothing", std::string(20, 'a'), "bcd", 256, 10, 20},
      {"negative max", "ab", "cd", 256, -5, 2},
      {"max above 255 is clamped", std::string(250, 'a'), std::string(10, 'b'), 256, 1000, 255},
      {"32-byte destination", std::string(30, 'a'), "bcdef", 32, 255, 31},
      {"64-byte destination", std::string(60, 'a'), "bcdef", 64, 255, 63},
  };
  for (const Case& c : cases) {
    PBuffer dst(c.capacity, c.destination);
    PBuffer src(256, c.source);
    PStrAppend(c.max, src.get(), dst.get(), c.capacity);
    EXPECT_EQ(P(dst.get()).size(), c.expectedLength) << c.what;
    // The original characters must survive as the prefix, cut to the expected length.
    EXPECT_EQ(P(dst.get()).substr(0, c.destination.size()), c.destination.substr(0, c.expectedLength)) << c.what;
    EXPECT_TRUE(dst.guardIntact()) << c.what;
  }
  struct CopyCase {
    void (*copy)(ConstPStr, PStr);
    int32_t capacity;
    size_t expected;
  };
  // Each fixed-size copy cuts the long source to its buffer minus the length byte: 31 for 32
  // bytes, 63 for 64.
  for (const CopyCase& c : {CopyCase{PStrCopyMax31, 32, 31}, CopyCase{PStrCopyMax63, 64, 63}}) {
    PBuffer src(256, longText);
    PBuffer dst(c.capacity);
    c.copy(src.get(), dst.get());
    EXPECT_EQ(P(dst.get()), longText.substr(0, c.expected));
    EXPECT_TRUE(dst.guardIntact());
  }
  PBuffer src(256, longText);
  PBuffer dst(32);
  // PStrCopy with capacity 32 also stops at 31 characters.
  PStrCopy(src.get(), dst.get(), 32);
  EXPECT_EQ(P(dst.get()).size(), 31u);
  EXPECT_TRUE(dst.guardIntact());
}

TEST(PStrTest, Equality) {
  PBuffer a(256, "Abc"), b(256, "Abc"), c(256, "abc"), d(256, "Ab");
  // Two nulls compare equal and a null never equals a string; the comparison is case- and
  // length-sensitive.
  EXPECT_TRUE(PStrEqual(nullptr, nullptr));
  EXPECT_FALSE(PStrEqual(a.get(), nullptr));
  EXPECT_FALSE(PStrEqual(nullptr, a.get()));
  EXPECT_TRUE(PStrEqual(a.get(), b.get()));
  EXPECT_FALSE(PStrEqual(a.get(), c.get()));
  EXPECT_FALSE(PStrEqual(a.get(), d.get()));
}

TEST(PStrTest, NumbersAndFixedPointTexts) {
  struct Case {
    int32_t value;
    int32_t width;
    const char* expected;
  };
  // The width is a minimum field size that counts the sign and is filled with zeros after it, so
  // -5 at width 3 gives -05; a smaller or negative width changes nothing, and the smallest int32
  // prints in full.
  const Case numbers[] = {
      {7, 3, "007"},  {7, 0, "7"},   {1234, 2, "1234"}, {-5, 3, "-05"},
      {-5, 2, "-5"},  {-5, 1, "-5"}, {0, 4, "0000"},    {-2147483647 - 1, 0, "-2147483648"},
      {12, -7, "12"},
  };
  for (const Case& c : numbers) {
    PBuffer dst(256);
    PStrAppendNumber(c.value, dst.get(), c.width);
    EXPECT_EQ(P(dst.get()), c.expected) << c.value << " width " << c.width;
  }
  // A huge width from the host fills at most the destination.
  PBuffer small(32, "n=");
  // The fourth argument is the destination capacity: "n=" plus a 100000-digit field stops at 31
  // characters.
  PStrAppendNumber(42, small.get(), 100000, 32);
  EXPECT_EQ(P(small.get()).size(), 31u);
  EXPECT_TRUE(small.guardIntact());

  struct FixedCase {
    double value;
    const char* expected;
  };
  const FixedCase fixed[] = {
      {2.5, "2.500"}, {-0.0625, "-0.062"}, {0.0, "0.000"}, {std::nan(""), "0.000"}, {1e300, "2147483647.000"}};
  for (const FixedCase& c : fixed) {
    PBuffer dst(256);
    PStrAppendFixed3(c.value, dst.get());
    EXPECT_EQ(P(dst.get()), c.expected) << c.value;
  }
  // Two decimals with rounding: -3.456 gives -3.46, and 0.996 carries up to 1.00.
  const FixedCase gains[] = {{-3.456, "-3.46"}, {0.004, "0.00"}, {12.0, "12.00"}, {0.996, "1.00"}};
  for (const FixedCase& c : gains) {
    PBuffer dst(256);
    GainToText(float(c.value), dst.get());
    EXPECT_EQ(P(dst.get()), c.expected) << c.value;
  }
  PBuffer huge(256);
  GainToText(std::numeric_limits<float>::infinity(), huge.get());
  // For infinity the test only requires some text.
  EXPECT_FALSE(P(huge.get()).empty());
}

TEST(PStrTest, NameVariantsAndCTexts) {
  struct Case {
    const char* variants;
    int32_t n;
    const char* expected;
  };
  // The names are newline-separated variants: with room for 4 characters only the 3-character
  // variant fits; with 40 the long one does; when nothing fits, the text is cut to n characters,
  // as with Single at 3.
  const Case cases[] = {{"VOQtonesmith\nVOQ", 4, "VOQ"},
                        {"VOQtonesmith\nVOQ", 40, "VOQtonesmith"},
                        {"VOQtonesmith\nVOQ", 2, "VO"},
                        {"Single", 3, "Sin"},
                        {"", 5, ""}};
  for (const Case& c : cases) EXPECT_EQ(PickNameLine(c.variants, c.n), c.expected) << c.variants << " " << c.n;

  uint8_t name[32];
  // A 40-character C string is cut to 31, the most a 32-byte buffer holds.
  CStringToPStr31(std::string(40, 'q').c_str(), name);
  EXPECT_EQ(name[0], 31);
  // The table ends at the null entry; id 1 appears twice, and the lookup answers the later uno,
  // while a missing id returns -7000.
  const IdText table[] = {{1, "one"}, {2, "two"}, {1, "uno"}, {0, nullptr}};
  EXPECT_EQ(LookupTextById(1, name, table), 0);
  EXPECT_EQ(P(name), "uno");
  EXPECT_EQ(LookupTextById(5, name, table), -7000);
  char field[16] = "abcdefghijklmn";
  // The field keeps 14 characters: the number with a leading space replaces the tail, and its
  // digits are cut to fit, so 12345 leaves abcdefghij 123.
  AppendNumberField(field, 12345);
  EXPECT_STREQ(field, "abcdefghij 123");
}

TEST(ConversionTest, DecibelsAndFixedPointHaveDefinedAnswersEverywhere) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct DbCase {
    double x;
    double expected;
  };
  // Zero, tiny, negative and NaN inputs all floor at -144 dB; 10 gives 20 dB, so the scale is 20
  // times log10.
  for (const DbCase& c :
       {DbCase{0, -144}, DbCase{1e-9, -144}, DbCase{1, 0}, DbCase{-1, -144}, DbCase{nan, -144}, DbCase{10, 20}}) {
    EXPECT_DOUBLE_EQ(LinearToDecibels(c.x), c.expected) << c.x;
  }
  // -6 dB maps back to about 0.501187, and NaN maps to 0.
  EXPECT_NEAR(DecibelsToLinear(-6.0), 0.501187, 1e-6);
  EXPECT_EQ(DecibelsToLinear(nan), 0.0);

  struct FixedCase {
    double x, high, low;
    int32_t expected;
  };
  // The largest 24-bit fraction, 8388607 / 2^23, just below 1.0.
  const double top = 8388607.0 / 8388608.0;
  // The input is clipped to [low, high] and scaled by 2^23: 0.5 gives 4194304, -1.5 clips to -1.0
  // and gives -8388608, NaN gives 0, and the infinities saturate.
  const FixedCase fixed[] = {{1.0, top, -1.0, 8388607}, {-1.5, top, -1.0, -8388608}, {0.5, 1, -1, 4194304},
                             {nan, 1, -1, 0},           {inf, 1, -1, 8388607},       {-inf, 1, -1, -8388608}};
  for (const FixedCase& c : fixed) EXPECT_EQ(FixedFromDoubleClipped(c.x, c.high, c.low), c.expected) << c.x;
  // The 32-bit conversions saturate at the int32 limits instead of overflowing, and NaN gives 0.
  EXPECT_EQ(Fixed32FromDouble(1e6), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Fixed32FromDouble(-1e6), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(Fixed32FromDouble(nan), 0);
  EXPECT_EQ(FixedFromDoubleUnclipped(1e12), std::numeric_limits<int32_t>::max());

  EXPECT_EQ(DoubleFromFixed24(8388607), 0.99999988079071044921875);
  // Inputs above 8388607 are clamped, so 9000000 reads as the same top value.
  EXPECT_EQ(DoubleFromFixed24(9000000), 0.99999988079071044921875);
  EXPECT_EQ(DoubleFromFixed24(-8388608), -1.0);
  // 16777216 / 2^23 = 2.0, so this conversion uses the same 2^23 scale.
  EXPECT_EQ(DoubleFromFixed32(16777216), 2.0);

  struct RoundCase {
    double x;
    int32_t expected;
  };
  // Halves round to even (2.5 gives 2, 3.5 gives 4, -1.5 gives -2); NaN gives 0, and values beyond
  // int32 saturate.
  for (const RoundCase& c :
       {RoundCase{2.5, 2}, RoundCase{3.5, 4}, RoundCase{-1.5, -2}, RoundCase{0.4, 0}, RoundCase{nan, 0},
        RoundCase{1e20, std::numeric_limits<int32_t>::max()}, RoundCase{-1e20, std::numeric_limits<int32_t>::min()}}) {
    EXPECT_EQ(RoundToLong(c.x), c.expected) << c.x;
  }
}

TEST(ConversionTest, SampleRatesAndStemFormats) {
  struct Case {
    int32_t rate;
    int32_t family;
  };
  // Rates up to 51000 map to the 48000 family and 51001 to 96000; 0 counts as 48000 and 204000 as
  // 192000.
  for (const Case& c : {Case{44100, 48000}, Case{88200, 96000}, Case{51000, 48000}, Case{51001, 96000}, Case{0, 48000},
                        Case{204000, 192000}}) {
    EXPECT_EQ(SampleRateFamily(c.rate), c.family) << c.rate;
  }
  // 192000 is four times its base, and 96000 sits at index 1.
  EXPECT_EQ(SampleRateMultiple(192000), 4);
  EXPECT_EQ(SampleRateIndex(96000), 1);
  // Rates above 204000 and negative rates throw std::runtime_error, not CTMXError.
  EXPECT_THROW(SampleRateFamily(204001), std::runtime_error);
  EXPECT_THROW(SampleRateFamily(-1), std::runtime_error);
  // Expected channel counts for stem formats 0 to 10, indexed by format.
  const int32_t channels[] = {1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 8};
  for (int32_t f = 0; f <= 10; ++f) EXPECT_EQ(StemFormatChannels(f), channels[f]) << f;
  // Formats outside 0 to 10 must raise CTMXError -7401; a return counts as a failure.
  for (int32_t bad : {11, -1}) {
    try {
      StemFormatChannels(bad);
      ADD_FAILURE() << bad;
    } catch (const CTMXError& e) {
      EXPECT_EQ(e.Code(), -7401);
    }
  }
  // Only the asserted answers are checked: 6, 8 and 10 pass, and 7 does not.
  EXPECT_TRUE(StemFormatTest(6) && StemFormatTest(8) && StemFormatTest(10));
  EXPECT_FALSE(StemFormatTest(7));
}

// Runs fn and returns the code of whatever it throws, or 0 if it returns normally.
int32_t CodeOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    return CurrentExceptionCode();
  }
  return 0;
}

TEST(ThrowIfTest, KeepFullWidthAndThrowTheRightCode) {
  struct Case {
    const char* what;
    std::function<void()> call;
    int32_t code;
  };
  // ThrowIfFalse and ThrowIfError test the full value, so 1 << 40 and 0x10000 are not taken as
  // zero; ThrowIfOSError maps 5, -1 and 99 to the listed codes and passes 100 through.
  const Case cases[] = {
      {"false", [] { ThrowIfFalse(0); }, -7400},
      {"true 2", [] { EXPECT_EQ(ThrowIfFalse(2), 2); }, 0},
      {"256 is true", [] { EXPECT_EQ(ThrowIfFalse(256), 256); }, 0},
      {"64-bit value with zero low half", [] { ThrowIfFalse(int64_t(1) << 40); }, 0},
      {"null", [] { ThrowIfNull(static_cast<const void*>(nullptr)); }, -7053},
      {"error -7126", [] { ThrowIfError(-7126); }, -7126},
      {"error with zero low 16 bits", [] { ThrowIfError(0x10000); }, 0x10000},
      {"os 5", [] { ThrowIfOSError(5); }, -9195},
      {"os -1", [] { ThrowIfOSError(-1); }, -9201},
      {"os 99", [] { ThrowIfOSError(99); }, -9101},
      {"os 100", [] { ThrowIfOSError(100); }, 100},
      {"os 0", [] { EXPECT_EQ(ThrowIfOSError(0), 0); }, 0},
      {"non-zero", [] { ThrowIfNonZero(-7000); }, -7000},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.call), c.code) << c.what;
}

// Exposes CUnknown's constructors so the test can build one directly and as an aggregate.
class Counted : public KRM::CUnknown {
 public:
  using CUnknown::CUnknown;
};

// A new object starts at count 1, and a successful QueryInterface adds a reference; a failed query
// returns 0x80004002, nulls out and leaves the count. The third release brings the count to 0 and
// the live-object total back to its start.
TEST(ComponentTest, ReferenceCountingAndQueries) {
  const int32_t before = KRM::CUnknown::LiveObjects();
  auto* object = new Counted;
  EXPECT_EQ(KRM::CUnknown::LiveObjects(), before + 1);
  EXPECT_EQ(object->Outer(), object);
  EXPECT_EQ(object->NonDelegatingAddRef(), 2);
  void* out = nullptr;
  EXPECT_EQ(object->NonDelegatingQueryInterface(KRM::IID_IUnknown, &out), 0);
  EXPECT_EQ(out, static_cast<KRM::INondelegatingUnknown*>(object));
  EXPECT_EQ(object->ReferenceCount(), 3);
  const KRM::GUID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  out = object;
  EXPECT_EQ(object->NonDelegatingQueryInterface(other, &out), int32_t(0x80004002u));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object->ReferenceCount(), 3);
  EXPECT_EQ(object->NonDelegatingRelease(), 2);
  EXPECT_EQ(object->NonDelegatingRelease(), 1);
  EXPECT_EQ(object->NonDelegatingRelease(), 0);
  EXPECT_EQ(KRM::CUnknown::LiveObjects(), before);
  // With a null outer object, Outer answers the object itself.
  Counted aggregated(nullptr);
  EXPECT_EQ(aggregated.Outer(), &aggregated);
}

}  // namespace
}  // namespace hostlib
