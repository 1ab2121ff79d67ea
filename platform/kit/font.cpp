/*
 * Defines the stock font descriptions and builds two bitmap glyph tables at compile time from
 * ASCII art, then wraps them in three pixel fonts. forSize picks one of those fonts from a point
 * size alone, and textWidth measures a string by summing per-character advances. parseGlyphs runs
 * in constant evaluation, so malformed art turns its throw into a build error, not a runtime
 * failure.
 */
#include "platform/kit/font.h"

#include <stdexcept>

namespace {

// The draw context picks its pixel font through forSize from the size alone, so only the size of
// these descriptions affects drawn text; the face name is carried but not read there.
constexpr CFontDesc systemFont{"Sans", 12};
constexpr CFontDesc normalFontVeryBig{"Sans", 18};
constexpr CFontDesc normalFontBig{"Sans", 14};
constexpr CFontDesc normalFont{"Sans", 12};
constexpr CFontDesc normalFontSmall{"Sans", 11};
constexpr CFontDesc normalFontSmaller{"Sans", 10};
constexpr CFontDesc normalFontVerySmall{"Sans", 9};
constexpr CFontDesc symbolFont{"Symbol", 12};

// Separates tokens in the glyph art; any run of these counts as one separator.
constexpr bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Glyph art: each glyph starts with a label "c:" (its character, or any longer word for the space)
// followed by its rows, '#' set and '.' clear. Glyphs are trimmed to their set columns, except
// digits, which keep their drawn width so that numbers line up, and blank glyphs, which keep theirs.
// Any mistake in the art stops the build.
constexpr kit::GlyphTable parseGlyphs(std::string_view art, int maxRows) {
  // Table slots run from character 32 upward: slot n holds character 32 + n, up to slot 94.
  kit::GlyphTable table{};
  // One bit mask per row, bit col set for a '#' in that column; nine rows cover the tallest table.
  std::array<unsigned, 9> bits{};
  int current = -1;
  int row = 0;
  int artWidth = 0;
  // Closes the glyph being parsed: does nothing before the first label, otherwise trims the glyph
  // and stores it.
  auto finish = [&] {
    if (current < 0) return;
    // Merging every row means trimming follows the glyph's full extent, not any single row.
    unsigned all = 0;
    for (unsigned b : bits) all |= b;
    int first = 0;
    int last = artWidth - 1;
    const char c = static_cast<char>(32 + current);
    // Trimming example: a glyph whose only set columns are 1 and 3 gets first 1 and last 3. That
    // gives a width of 3, and each row shifts right by one, putting column 1 at bit 0.
    if (all != 0 && !(c >= '0' && c <= '9')) {
      while (!(all & (1u << first))) ++first;
      last = 0;
      // Columns are scanned only up to 8 because wider rows are rejected below.
      for (int col = 0; col < 8; ++col)
        if (all & (1u << col)) last = col;
    }
    kit::Glyph& glyph = table[static_cast<std::size_t>(current)];
    glyph.width = last - first + 1;
    // Shifting every row by the same first keeps the rows aligned with each other while dropping
    // blank leading columns.
    for (std::size_t r = 0; r < bits.size(); ++r) glyph.rows[r] = static_cast<std::uint8_t>(bits[r] >> first);
  };
  std::size_t i = 0;
  // Tokens are runs of non-blank characters; a label is any token ending in ':'.
  while (i < art.size()) {
    while (i < art.size() && isBlank(art[i])) ++i;
    const std::size_t start = i;
    while (i < art.size() && !isBlank(art[i])) ++i;
    const std::string_view token = art.substr(start, i - start);
    // An empty token means only blanks remained, which ends the art.
    if (token.empty()) break;
    if (token.back() == ':') {
      finish();
      ++current;
      // Labels must come in character order. A two-character label must name the expected
      // character, while a longer word is accepted for whatever slot is next; a 96th label is an
      // error.
      if (current > 94 || (token.size() == 2 && token[0] != static_cast<char>(32 + current)))
        throw std::logic_error("glyph label out of order");
      // Each glyph starts with all rows clear, so glyphs with fewer rows than maxRows leave their
      // lower rows empty.
      bits = {};
      row = 0;
      artWidth = 0;
      continue;
    }
    // A row before any label, past maxRows, or wider than 8 columns is rejected.
    if (current < 0 || row >= maxRows || token.size() > 8) throw std::logic_error("bad glyph row");
    for (std::size_t col = 0; col < token.size(); ++col) {
      if (token[col] == '#')
        bits[static_cast<std::size_t>(row)] |= 1u << col;
      else if (token[col] != '.')
        throw std::logic_error("bad glyph pixel");
    }
    // The art width is the widest row seen, and it becomes the width of digits and blank glyphs.
    artWidth = artWidth > static_cast<int>(token.size()) ? artWidth : static_cast<int>(token.size());
    ++row;
  }
  finish();
  // Every slot from 0 to 94 must have been labelled, so the table has no gaps.
  if (current != 94) throw std::logic_error("glyphs missing");
  return table;
}

// 5 x 7 body, two rows of descender.
constexpr kit::GlyphTable normalGlyphs = parseGlyphs(R"(
space: ...
!: ..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..
": .#.#. .#.#. .#.#.
#: .#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.
$: ..#.. .#### #.#.. .###. ..#.# ####. ..#..
%: ##... ##..# ...#. ..#.. .#... #..## ...##
&: .##.. #..#. #.#.. .#... #.#.# #..#. .##.#
': ..#.. ..#.. .#...
(: ...#. ..#.. .#... .#... .#... ..#.. ...#.
): .#... ..#.. ...#. ...#. ...#. ..#.. .#...
*: ..... ..#.. #.#.# .###. #.#.# ..#..
+: ..... ..#.. ..#.. ##### ..#.. ..#..
,: ..... ..... ..... ..... ..... ..... .##.. ..#.. .#...
-: ..... ..... ..... #####
.: ..... ..... ..... ..... ..... .##.. .##..
/: ..... ....# ...#. ..#.. .#... #....
0: .###. #...# #..## #.#.# ##..# #...# .###.
1: ..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.
2: .###. #...# ....# ...#. ..#.. .#... #####
3: ##### ...#. ..#.. ...#. ....# #...# .###.
4: ...#. ..##. .#.#. #..#. ##### ...#. ...#.
5: ##### #.... ####. ....# ....# #...# .###.
6: ..##. .#... #.... ####. #...# #...# .###.
7: ##### ....# ...#. ..#.. .#... .#... .#...
8: .###. #...# #...# .###. #...# #...# .###.
9: .###. #...# #...# .#### ....# ...#. .##..
:: ..... .##.. .##.. ..... .##.. .##..
;: ..... .##.. .##.. ..... .##.. ..#.. .#...
<: ...#. ..#.. .#... #.... .#... ..#.. ...#.
=: ..... ..... ##### ..... #####
>: .#... ..#.. ...#. ....# ...#. ..#.. .#...
?: .###. #...# ....# ...#. ..#.. ..... ..#..
@: .###. #...# ....# .##.# #.#.# #.#.# .###.
A: .###. #...# #...# ##### #...# #...# #...#
B: ####. #...# #...# ####. #...# #...# ####.
C: .###. #...# #.... #.... #.... #...# .###.
D: ###.. #..#. #...# #...# #...# #..#. ###..
E: ##### #.... #.... ####. #.... #.... #####
F: ##### #.... #.... ####. #.... #.... #....
G: .###. #...# #.... #.### #...# #...# .####
H: #...# #...# #...# ##### #...# #...# #...#
I: .###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.
J: ..### ...#. ...#. ...#. ...#. #..#. .##..
K: #...# #..#. #.#.. ##... #.#.. #..#. #...#
L: #.... #.... #.... #.... #.... #.... #####
M: #...# ##.## #.#.# #.#.# #...# #...# #...#
N: #...# #...# ##..# #.#.# #..## #...# #...#
O: .###. #...# #...# #...# #...# #...# .###.
P: ####. #...# #...# ####. #.... #.... #....
Q: .###. #...# #...# #...# #.#.# #..#. .##.#
R: ####. #...# #...# ####. #.#.. #..#. #...#
S: .#### #.... #.... .###. ....# ....# ####.
T: ##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..
U: #...# #...# #...# #...# #...# #...# .###.
V: #...# #...# #...# #...# #...# .#.#. ..#..
W: #...# #...# #...# #.#.# #.#.# #.#.# .#.#.
X: #...# #...# .#.#. ..#.. .#.#. #...# #...#
Y: #...# #...# .#.#. ..#.. ..#.. ..#.. ..#..
Z: ##### ....# ...#. ..#.. .#... #.... #####
[: .###. .#... .#... .#... .#... .#... .###.
\: ..... #.... .#... ..#.. ...#. ....#
]: .###. ...#. ...#. ...#. ...#. ...#. .###.
^: ..#.. .#.#. #...#
_: ..... ..... ..... ..... ..... ..... ..... #####
`: .#... ..#.. ...#.
a: ..... ..... .###. ....# .#### #...# .####
b: #.... #.... #.##. ##..# #...# #...# ####.
c: ..... ..... .###. #.... #.... #...# .###.
d: ....# ....# .##.# #..## #...# #...# .####
e: ..... ..... .###. #...# ##### #.... .###.
f: ..##. .#..# .#... ###.. .#... .#... .#...
g: ..... ..... .#### #...# #...# #...# .#### ....# .###.
h: #.... #.... #.##. ##..# #...# #...# #...#
i: ..#.. ..... .##.. ..#.. ..#.. ..#.. .###.
j: ...#. ..... ..##. ...#. ...#. ...#. ...#. #..#. .##..
k: #.... #.... #..#. #.#.. ##... #.#.. #..#.
l: .##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###.
m: ..... ..... ##.#. #.#.# #.#.# #.#.# #.#.#
n: ..... ..... #.##. ##..# #...# #...# #...#
o: ..... ..... .###. #...# #...# #...# .###.
p: ..... ..... ####. #...# #...# #...# ####. #.... #....
q: ..... ..... .#### #...# #...# #...# .#### ....# ....#
r: ..... ..... #.##. ##..# #.... #.... #....
s: ..... ..... .###. #.... .###. ....# ####.
t: .#... .#... ###.. .#... .#... .#..# ..##.
u: ..... ..... #...# #...# #...# #..## .##.#
v: ..... ..... #...# #...# #...# .#.#. ..#..
w: ..... ..... #...# #...# #.#.# #.#.# .#.#.
x: ..... ..... #...# .#.#. ..#.. .#.#. #...#
y: ..... ..... #...# #...# #...# #...# .#### ....# .###.
z: ..... ..... ##### ...#. ..#.. .#... #####
{: ...#. ..#.. ..#.. .#... ..#.. ..#.. ...#.
|: ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..
}: .#... ..#.. ..#.. ...#. ..#.. ..#.. .#...
~: ..... ..... .#... #.#.# ...#.
)",
                                                     9);

// 3 x 5 body (M, W, m and w wider), two rows of descender.
constexpr kit::GlyphTable smallGlyphs = parseGlyphs(R"(
space: ..
!: .#. .#. .#. ... .#.
": #.# #.#
#: #.# ### #.# ### #.#
$: .## #.. .#. ..# ##.
%: #.. ..# .#. #.. ..#
&: .#. #.# .#. #.# .##
': .#. .#.
(: ..# .#. .#. .#. ..#
): #.. .#. .#. .#. #..
*: ... #.# .#. #.#
+: ... .#. ### .#.
,: ... ... ... ... .#. #..
-: ... ... ###
.: ... ... ... ... .#.
/: ..# ..# .#. #.. #..
0: ### #.# #.# #.# ###
1: .#. ##. .#. .#. ###
2: ##. ..# .#. #.. ###
3: ##. ..# .#. ..# ##.
4: #.# #.# ### ..# ..#
5: ### #.. ##. ..# ##.
6: .## #.. ### #.# ###
7: ### ..# .#. #.. #..
8: ### #.# ### #.# ###
9: ### #.# ### ..# ##.
:: ... .#. ... .#.
;: ... .#. ... .#. #..
<: ..# .#. #.. .#. ..#
=: ... ### ... ###
>: #.. .#. ..# .#. #..
?: ##. ..# .#. ... .#.
@: .#. #.# ### #.. .##
A: .#. #.# ### #.# #.#
B: ##. #.# ##. #.# ##.
C: .## #.. #.. #.. .##
D: ##. #.# #.# #.# ##.
E: ### #.. ##. #.. ###
F: ### #.. ##. #.. #..
G: .## #.. #.# #.# .##
H: #.# #.# ### #.# #.#
I: ### .#. .#. .#. ###
J: ..# ..# ..# #.# .#.
K: #.# #.# ##. #.# #.#
L: #.. #.. #.. #.. ###
M: #...# ##.## #.#.# #...# #...#
N: #..# ##.# #.## #..# #..#
O: .#. #.# #.# #.# .#.
P: ##. #.# ##. #.. #..
Q: .#. #.# #.# ##. .##
R: ##. #.# ##. #.# #.#
S: .## #.. .#. ..# ##.
T: ### .#. .#. .#. .#.
U: #.# #.# #.# #.# ###
V: #.# #.# #.# #.# .#.
W: #...# #...# #.#.# ##.## #...#
X: #.# #.# .#. #.# #.#
Y: #.# #.# .#. .#. .#.
Z: ### ..# .#. #.. ###
[: ##. #.. #.. #.. ##.
\: #.. #.. .#. ..# ..#
]: .## ..# ..# ..# .##
^: .#. #.#
_: ... ... ... ... ###
`: #.. .#.
a: ... .## #.# #.# .##
b: #.. ##. #.# #.# ##.
c: ... .## #.. #.. .##
d: ..# .## #.# #.# .##
e: ... .#. ### #.. .##
f: .## .#. ### .#. .#.
g: ... .## #.# #.# .## ..# ##.
h: #.. ##. #.# #.# #.#
i: .#. ... .#. .#. .#.
j: ..# ... ..# ..# ..# #.# .#.
k: #.. #.# ##. ##. #.#
l: ##. .#. .#. .#. ###
m: ..... ##.#. #.#.# #.#.# #.#.#
n: ... ##. #.# #.# #.#
o: ... .#. #.# #.# .#.
p: ... ##. #.# #.# ##. #.. #..
q: ... .## #.# #.# .## ..# ..#
r: ... .## #.. #.. #..
s: ... .## ##. ..# ##.
t: .#. ### .#. .#. ..#
u: ... #.# #.# #.# .##
v: ... #.# #.# .#. .#.
w: ..... #...# #.#.# #.#.# .#.#.
x: ... #.# .#. .#. #.#
y: ... #.# #.# #.# .## ..# ##.
z: ... ### .#. #.. ###
{: ..# .#. ##. .#. ..#
|: .#. .#. .#. .#. .#.
}: #.. .#. .## .#. #..
~: ... ##. .##
)",
                                                    7);

// The small font uses the tighter glyph table; the other two share the normal one.
constexpr kit::PixelFont smallFont{smallGlyphs, 1, 5, 3, 1};
constexpr kit::PixelFont normalFontPixels{normalGlyphs, 2, 7, 3, 1};
// Same glyph table as the normal pixels, differing only in the last argument.
constexpr kit::PixelFont largeFontPixels{normalGlyphs, 2, 7, 3, 2};

}  // namespace

// The exported references point at the constants above, which live for the whole program.
const CFontRef kSystemFont = &systemFont;
const CFontRef kNormalFontVeryBig = &normalFontVeryBig;
const CFontRef kNormalFontBig = &normalFontBig;
const CFontRef kNormalFont = &normalFont;
const CFontRef kNormalFontSmall = &normalFontSmall;
const CFontRef kNormalFontSmaller = &normalFontSmaller;
const CFontRef kNormalFontVerySmall = &normalFontVerySmall;
const CFontRef kSymbolFont = &symbolFont;

namespace kit {

const PixelFont& PixelFont::forSize(CCoord size) noexcept {
  // With the stock descriptions, size 9 gets the small pixels, sizes 10 through 18 the normal
  // ones, and sizes of 21 or more the large ones.
  if (size < 9.5) return smallFont;
  if (size < 21) return normalFontPixels;
  return largeFontPixels;
}

int PixelFont::textWidth(std::string_view text) const noexcept {
  int width = 0;
  for (char c : text) width += advance(c);
  // The result is the sum of the advances less one scale; the empty check returns 0 instead of
  // -scale.
  return text.empty() ? 0 : width - scale;
}

}  // namespace kit
