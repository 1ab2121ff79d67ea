// The records cross a binary boundary into hosts built by others: every offset must be the one those
// hosts compiled against (x86_64, natural alignment).
#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "platform/vst2/aeffect.h"

namespace {

// Pairs a printable "Type::field" label with the offset the compiler chose and the offset hosts
// expect, so one loop can check every entry and name the field that moved.
struct FieldPlace {
  std::string_view field;
  std::size_t offset;
  std::size_t expected;
};

// The # operator turns the type and field into string literals, and the compiler joins adjacent
// literals. So PLACE(AEffect, magic, 0) becomes {"AEffect::magic", offsetof(AEffect, magic), 0}.
#define PLACE(type, field, expected)                   \
  FieldPlace {                                         \
#type "::" #field, offsetof(type, field), expected \
  }

// With 4-byte pointers every offset after the first pointer field would move, so the build stops
// here rather than failing each expectation.
static_assert(sizeof(void*) == 8, "these offsets are the x86_64 ones");

// The pointer fields step by 8 from dispatcher at 8 to getParameter at 32. The four 32-bit counts
// then follow 4 apart, at 40, 44, 48 and 52.
TEST(InterfaceLayout, PlugInRecordFieldsSitWhereHostsReadThem) {
  const FieldPlace places[] = {
      PLACE(AEffect, magic, 0),
      PLACE(AEffect, dispatcher, 8),
      PLACE(AEffect, process, 16),
      PLACE(AEffect, setParameter, 24),
      PLACE(AEffect, getParameter, 32),
      PLACE(AEffect, numPrograms, 40),
      PLACE(AEffect, numParams, 44),
      PLACE(AEffect, numInputs, 48),
      PLACE(AEffect, numOutputs, 52),
      PLACE(AEffect, flags, 56),
      PLACE(AEffect, resvd1, 64),
      PLACE(AEffect, resvd2, 72),
      PLACE(AEffect, initialDelay, 80),
      PLACE(AEffect, realQualities, 84),
      PLACE(AEffect, offQualities, 88),
      PLACE(AEffect, ioRatio, 92),
      PLACE(AEffect, object, 96),
      PLACE(AEffect, user, 104),
      PLACE(AEffect, uniqueID, 112),
      PLACE(AEffect, version, 116),
      PLACE(AEffect, processReplacing, 120),
      PLACE(AEffect, processDoubleReplacing, 128),
      PLACE(AEffect, future, 136),
  };
  for (const FieldPlace& place : places) EXPECT_EQ(place.offset, place.expected) << place.field;
  // The size also fixes the trailing space: future starts at 136, so 56 bytes lie after it up to
  // 192.
  EXPECT_EQ(sizeof(AEffect), 192u);
}

TEST(InterfaceLayout, ExchangedRecordsHaveTheirInterfaceSizes) {
  const FieldPlace places[] = {
      PLACE(VstPinProperties, flags, 64),
      PLACE(VstPinProperties, arrangementType, 68),
      PLACE(VstPinProperties, shortLabel, 72),
      PLACE(VstParameterProperties, label, 12),
      PLACE(VstParameterProperties, flags, 76),
      PLACE(VstParameterProperties, shortLabel, 96),
      PLACE(VstParameterProperties, displayIndex, 104),
      PLACE(VstParameterProperties, categoryLabel, 112),
      PLACE(VstSpeakerProperties, name, 16),
      PLACE(VstSpeakerProperties, type, 80),
      PLACE(VstSpeakerArrangement, speakers, 8),
      PLACE(VstTimeInfo, timeSigNumerator, 64),
      PLACE(VstTimeInfo, flags, 84),
      PLACE(ERect, right, 6),
  };
  for (const FieldPlace& place : places) EXPECT_EQ(place.offset, place.expected) << place.field;

  EXPECT_EQ(sizeof(VstPinProperties), 128u);
  EXPECT_EQ(sizeof(VstParameterProperties), 152u);
  EXPECT_EQ(sizeof(VstSpeakerProperties), 112u);
  // Eight speaker records of 112 bytes follow an 8-byte head (speakers begins at 8), which gives
  // 904 bytes.
  EXPECT_EQ(sizeof(VstSpeakerArrangement), 8u + 8u * 112u);
  EXPECT_EQ(sizeof(VstTimeInfo), 88u);
  EXPECT_EQ(sizeof(ERect), 8u);
}

TEST(InterfaceLayout, FourCharacterCodesAreBigEndianConstants) {
  EXPECT_EQ(kEffectMagic, 0x56737450);  // 'VstP'
  // The first character lands in the most significant byte, so the code reads in the same order as
  // the letters.
  EXPECT_EQ(fourCharCode('K', 'R', 'Z', 'T'), 0x4B525A54);
  // A '\xFF' char may be negative. The expected value has 0xFF only in the top byte, which checks
  // that the sign does not spread into the lower three bytes.
  EXPECT_EQ(fourCharCode('\xFF', 0, 0, 1), static_cast<VstInt32>(0xFF000001u));
}

}  // namespace
