// kova-host's key=value output: texts from a module cannot break a line or forge a key.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/kova/key_value.h"

namespace {

using namespace kovahostcli;

TEST(HostKeyValue, TextsAreEscapedSoThatEveryFactStaysOnItsLine) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"VOQ Emberline", "VOQ Emberline"},
      {"a\nb", "a\\nb"},
      {"back\\slash", "back\\\\slash"},
      {"tab\there", "tab\\x09here"},
      {"cr\r", "cr\\x0D"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x7F\x80\xFF", "\\x7F\\x80\\xFF"},
      {"~ and space", "~ and space"},
      {"x=1\ntype.count=9", "x=1\\ntype.count=9"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(escapedText(c.text), c.escaped) << c.escaped;
}

TEST(HostKeyValue, FourCharacterCodesAsValuesAndAsKeys) {
  EXPECT_EQ(fourCharacterText(0x56454C73u), "VELs");
  EXPECT_EQ(fourCharacterText(0x416C6C20u), "All ");
  EXPECT_EQ(fourCharacterKey(0x416C6C20u), "All_");
  EXPECT_EQ(fourCharacterKey(0x656C636Bu), "elck");
  // Small numeric IDs have no printable bytes.
  EXPECT_EQ(fourCharacterText(0x00000002u), "\\x00\\x00\\x00\\x02");
  EXPECT_EQ(fourCharacterKey(0x0A3D2020u), "\\n=__");
}

// A chunk ID on the command line is read back from the spelling `chunk` prints, and as its four
// characters as they stand.
TEST(HostKeyValue, ChunkIdsReadBackFromTheListedSpellingAndAsFourCharacters) {
  struct Case {
    std::string text;
    std::vector<uint32_t> codes;
  };
  const Case cases[] = {
      {"All_", {0x416C6C20u, 0x416C6C5Fu}},  // the listed spelling of 'All ' first
      {"All ", {0x416C6C20u}},
      {"elck", {0x656C636Bu}},
      {"\\n=__", {0x0A3D2020u}},
      {"\\x00\\x00\\x00\\x02", {0x00000002u}},
      {"a\\\\bc", {0x615C6263u}},
      {"\\x0", {}},  // a cut escape
      {"abc", {}},
      {"abcde", {}},
      {"\\q00", {0x5C713030u}},  // no escape to undo: its four characters
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(fourCharacterCodesOf(c.text), c.codes) << c.text;
  for (const uint32_t code : {0x416C6C20u, 0x0A3D2020u, 0x5C5C5C5Cu, 0x00FF7F20u})
    EXPECT_EQ(fourCharacterCodesOf(fourCharacterKey(code)).front(), code) << fourCharacterKey(code);
}

TEST(HostKeyValue, OneLinePerFactWithLocaleFreeNumbers) {
  std::ostringstream out;
  KeyValueWriter writer(out);
  writer.number("entries", 157);
  writer.number("sel.11.result", -9007);
  writer.real("out.peak", 0.5);
  writer.text("group.name", "A\nB");
  writer.word("sel.0.entry", "yes");
  EXPECT_EQ(out.str(), "entries=157\nsel.11.result=-9007\nout.peak=0.5\ngroup.name=A\\nB\nsel.0.entry=yes\n");
}

}  // namespace
