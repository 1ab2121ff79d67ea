// The description language from text to nodes: tokens, numbers, escapes, functions, the shape
// check, and the bounds that fail a description instead of overrunning its arena.
#include "hostlib/views/view_description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// Serves getString lookups from `strings`, keyed by (list id, index), and serves one fixed text
// for shortVersion and longVersion. A pair that is not in the map yields nullopt, and the table
// expects that to fail the whole description: see "(getString(128 9))".
class FakeSource : public ViewDescriptionSource {
 public:
  std::map<std::pair<int, int>, std::string> strings;
  std::string version = "1.2.3.4";

  std::optional<std::string> IndexedString(std::int16_t listId, std::int16_t index) override {
    const auto found = strings.find({listId, index});
    if (found == strings.end()) return std::nullopt;
    return found->second;
  }
  std::string VersionString() override { return version; }
};

// A compact text form of a node list: kinds and values, sub-lists in brackets.
std::string Dump(const ViewDescription& description, ViewNodeRef node) {
  std::string out;
  // Walks the sibling chain through Next until kNoNode. Any kind without a case prints "?", so an
  // unexpected node still shows up in a failure message.
  for (; node != kNoNode; node = description.Next(node)) {
    if (!out.empty()) out += ' ';
    const auto n = description.At(node);
    switch (n.kind) {
      case kNodeBang: out += '!'; break;
      case kNodeCharConstant: out += "c" + std::to_string(n.value); break;
      case kNodeFourCharConstant: {
        const auto code = ViewDescription::FourCharCode(n);
        out += '\'';
        // Emits the code's bytes from bit 24 down to bit 0, so the first character printed is the
        // one held in the high byte.
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(code >> shift);
        out += '\'';
        break;
      }
      case kNodeConstant: out += "k" + std::to_string(n.value); break;
      case kNodeViewType: out += "T"; break;
      case kNodeFunction: out += "f" + std::to_string(n.value); break;
      case kNodeString: out += '"' + std::string(description.String(node)) + '"'; break;
      case kNodeInteger: out += std::to_string(n.value); break;
      case kNodeReal: {
        float real = 0;
        // A real keeps its float bits in the 32-bit value field, and memcpy reinterprets them.
        // std::to_string prints six decimals, which is why the table writes "r2.250000".
        std::memcpy(&real, &n.value, 4);
        out += "r" + std::to_string(real);
        break;
      }
      // Sub-lists recurse on their head and print in round brackets whatever their source bracket
      // was. For example, "[0x1f 0X1F 0xFFFFFFFF]" dumps as "(31 31 -1)".
      case kNodeList: out += "(" + Dump(description, description.ListHead(node)) + ")"; break;
      default: out += "?"; break;
    }
  }
  return out;
}

// The test compares by content, so any case whose expected dump is the text FAIL expects
// tokenizing to fail.
constexpr const char* kFails = "FAIL";

struct TokenCase {
  const char* text;
  const char* nodes;  // the dump, or kFails
};

class TokenizerTable : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerTable, GivesTheNodesOrFails) {
  FakeSource source;
  // Fetched strings go through escape handling. Index 3's \t becomes a tab, index 4's quote cuts
  // the text to "cut", and index 5's unknown escape \q fails the description.
  source.strings[{128, 3}] = "third\\tone";
  source.strings[{128, 4}] = "cut\"here";
  source.strings[{128, 5}] = "bad\\q";
  const auto description = TokenizeViewDescription(GetParam().text, &source);
  if (std::string(GetParam().nodes) == kFails) {
    EXPECT_FALSE(description) << GetParam().text << " gave " << Dump(*description, description->Head());
    return;
  }
  ASSERT_TRUE(description) << GetParam().text;
  EXPECT_EQ(Dump(*description, description->Head()), GetParam().nodes) << GetParam().text;
}

// Rules the table fixes. Hex ignores case, and 0xFFFFFFFF wraps to -1 while 0x100000000 fails. A
// minus sign may stand apart from its digits ("(- 7)" gives -7), but it must be followed by a
// number. Integers must fit 32 signed bits. "(12left)" splits into an integer and a constant.
// Character constants take zero, one or four characters. Only round and square brackets nest, and
// they must match. getString ignores arguments past its first two.
INSTANTIATE_TEST_SUITE_P(
    Texts, TokenizerTable,
    ::testing::Values(
        TokenCase{"", ""}, TokenCase{" \t\r\n,", ""}, TokenCase{"!Background(('ABCD' plate 3))", "! T (('ABCD' k8 3))"},
        TokenCase{"[0x1f 0X1F 0xFFFFFFFF]", "(31 31 -1)"}, TokenCase{"(- 7)", "(-7)"},
        TokenCase{"(-.5)", "(r-0.500000)"}, TokenCase{"(2.25)", "(r2.250000)"}, TokenCase{"(5.)", "(r5.000000)"},
        TokenCase{"(12left)", "(12 k0)"}, TokenCase{"(-2147483648 2147483647)", "(-2147483648 2147483647)"},
        TokenCase{"(2147483648)", kFails}, TokenCase{"(-2147483649)", kFails}, TokenCase{"(0x100000000)", kFails},
        TokenCase{"(1.2.3)", kFails}, TokenCase{"(-)", kFails}, TokenCase{"(- x)", kFails},
        TokenCase{"(left foo)", "(k0)"}, TokenCase{"(left foo )", kFails}, TokenCase{"foo", ""},
        TokenCase{"\"a\\tb\"", "\"a\tb\""}, TokenCase{"\"a\\qb\"", kFails}, TokenCase{"\"open", kFails},
        TokenCase{"\"a\\\"", kFails}, TokenCase{"('' 'a' 'ABCD')", "(c0 c97 'ABCD')"}, TokenCase{"('ab')", kFails},
        TokenCase{"('abc')", kFails}, TokenCase{"('abcde')", kFails}, TokenCase{"{1}", kFails},
        TokenCase{"<1>", kFails}, TokenCase{"(1]", kFails}, TokenCase{"(1", kFails}, TokenCase{"1)", kFails},
        TokenCase{"(1 @)", kFails}, TokenCase{std::string_view("(1)\0 junk", 9).data(), "(1)"},
        TokenCase{"((getString(128 3 9 \"x\")))", "((\"third\tone\"))"}, TokenCase{"(getString(128 4))", "(\"cut\")"},
        TokenCase{"(getString(128 5))", kFails}, TokenCase{"(getString(128 9))", kFails},
        TokenCase{"(getString(128))", kFails}, TokenCase{"(getString(\"a\" 3))", kFails},
        TokenCase{"(getString 5)", kFails}, TokenCase{"(shortVersion longVersion 1)", "(\"1.2.3.4\" \"1.2.3.4\" 1)"},
        TokenCase{"(getList(1 2))", kFails}));

// A zero byte ends the top level. Because of that, the unbalanced "(((" after it is never read.
TEST(ViewDescriptionTest, ZeroByteEndsTheTopLevel) {
  // The explicit length of 25 keeps the embedded zero byte and the bytes after it inside the
  // std::string.
  const std::string text("!Background(('ABCD'))\0(((", 25);
  EXPECT_TRUE(ParseViewDescription(text, nullptr));
}

struct ShapeCase {
  const char* text;
  bool valid;
};

class ShapeTable : public ::testing::TestWithParam<ShapeCase> {};

// A valid shape is one '!', a view-type keyword, then one non-empty list. That list may hold only
// sub-lists, and those sub-lists may be empty.
TEST_P(ShapeTable, AcceptsOnlyBangTypeAndSubLists) {
  EXPECT_EQ(ParseViewDescription(GetParam().text, nullptr).has_value(), GetParam().valid) << GetParam().text;
}

// What fails: an empty outer list, a missing '!', a constant such as left in place of a type, a
// non-list inside the outer list, anything after the outer list, a missing list, and empty text.
// Leading blanks and commas are skipped, and square brackets serve as the outer list.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTable,
    ::testing::Values(ShapeCase{"!Background(('ABCD'))", true}, ShapeCase{"  , ! Slider [('Knob') ('GAIN') ()]", true},
                      ShapeCase{"!Background()", false}, ShapeCase{"Background(('ABCD'))", false},
                      ShapeCase{"!left(('ABCD'))", false}, ShapeCase{"!Background(('ABCD') 5)", false},
                      ShapeCase{"!Background(('ABCD')) 5", false}, ShapeCase{"!Background(('ABCD'))(())", false},
                      ShapeCase{"!Background", false}, ShapeCase{"hello", false}, ShapeCase{"", false}));

// The boundary is exact: 255 characters tokenize and keep their full length, while 256 fail the
// description.
TEST(ViewDescriptionTest, StringsAreLimitedTo255Characters) {
  const std::string fits = "(\"" + std::string(255, 'x') + "\")";
  const std::string tooLong = "(\"" + std::string(256, 'x') + "\")";
  const auto description = TokenizeViewDescription(fits, nullptr);
  ASSERT_TRUE(description);
  EXPECT_EQ(description->String(description->ListHead(description->Head())).size(), 255u);
  EXPECT_FALSE(TokenizeViewDescription(tooLong, nullptr));
}

// Text produced by a function counts two extra characters for its quotes. So 253 + 2 = 255 fits
// and 254 + 2 = 256 fails, both for getString and for the version functions.
TEST(ViewDescriptionTest, FunctionTextsMustFitWithTheirQuotes) {
  FakeSource source;
  source.strings[{1, 1}] = std::string(253, 'y');
  source.strings[{1, 2}] = std::string(254, 'y');
  EXPECT_TRUE(TokenizeViewDescription("(getString(1 1))", &source));
  EXPECT_FALSE(TokenizeViewDescription("(getString(1 2))", &source));
  source.version = std::string(253, '1');
  EXPECT_TRUE(TokenizeViewDescription("(shortVersion)", &source));
  source.version = std::string(254, '1');
  EXPECT_FALSE(TokenizeViewDescription("(longVersion)", &source));
}

TEST(ViewDescriptionTest, FullArenaFailsTheDescription) {
  FakeSource source;
  source.strings[{1, 1}] = std::string(250, 's');
  std::string text = "!Background((";
  for (int i = 0; i < 13; ++i) text += "getString(1 1)";
  // Each expansion takes 302 bytes (four nodes for the call, one for the string, the string):
  // after the four nodes of the frame, 13 fit into 4096 bytes and 14 do not.
  const auto fits = ParseViewDescription(text + "))", &source);
  ASSERT_TRUE(fits);
  // Even when the arena is nearly full, the reported usage stays within kArenaBytes.
  EXPECT_LE(fits->ArenaUsed(), ViewDescription::kArenaBytes);
  EXPECT_FALSE(ParseViewDescription(text + "getString(1 1)))", &source));
  // 500 bangs overrun the node arena and fail, while 409 still fit, so the node count alone can
  // exhaust the arena.
  std::string manyNodes(500, '!');
  EXPECT_FALSE(TokenizeViewDescription(manyNodes, nullptr));
  EXPECT_TRUE(TokenizeViewDescription(std::string(409, '!'), nullptr));
}

// 20000 nested lists must fail rather than recurse once per level.
TEST(ViewDescriptionTest, DeepNestingFailsInsteadOfExhaustingTheStack) {
  const std::string deep = std::string(20000, '(') + std::string(20000, ')');
  EXPECT_FALSE(TokenizeViewDescription(deep, nullptr));
}

// The keyword's looked-up value becomes the description's ViewType. The lookup is case-sensitive,
// so "dial" is not found.
TEST(ViewDescriptionTest, ViewTypeKeywordsCarryTheirCreator) {
  const auto description = ParseViewDescription("!Dial(('NONE') ('GAIN') ())", nullptr);
  ASSERT_TRUE(description);
  const auto dial = LookupViewKeyword("Dial");
  ASSERT_TRUE(dial);
  EXPECT_EQ(description->ViewType(), dial->value);
  EXPECT_FALSE(LookupViewKeyword("dial"));
}

}  // namespace
