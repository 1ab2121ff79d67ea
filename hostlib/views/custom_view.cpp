/*
 * Draws custom views as bevelled plates, with colours from a shared palette of shade rows and a
 * column per bevel tone. The first two rows are rebuilt once from the background colour when a
 * view first gets a port, and ResetShadeTable restores them. All custom views share two background
 * patterns that are reference-counted by construction and destruction. Each view's description
 * sets its shade row and plate style, and a highlight or control highlight may switch the row used
 * at draw time.
 */
#include "hostlib/views/custom_view.h"

#include <algorithm>
#include <cmath>

#include "hostlib/core/tmx_error.h"
#include "hostlib/views/view_host.h"
#include "hostlib/views/view_keywords.h"

namespace hostlib {
namespace {

constexpr RGBColor Grey(std::uint16_t v) {
  return {v, v, v};
}

// Rows -2 to 6; rows -2 and -1 hold greys until the first port builds them from a background.
RGBColor palette[9][6] = {
    {Grey(0xEE00), Grey(0xCC00), Grey(0xAA00), Grey(0xAA00), Grey(0x8800), Grey(0x7700)},
    {Grey(0x5500), Grey(0x4400), Grey(0x2200), Grey(0x1100), Grey(0x0000), Grey(0x0000)},
    {Grey(0xDDDD), Grey(0xBBBB), Grey(0xAAAA), Grey(0x8888), Grey(0x5555), Grey(0x2222)},
    {Grey(0xFFFF), Grey(0xFFFF), Grey(0xEEEE), Grey(0xCCCC), Grey(0x8888), Grey(0x3333)},
    {{0xFFFF, 0xCCCC, 0xCCCC},
     {0xFFFF, 0x9999, 0x9999},
     {0xFFFF, 0x9999, 0x9999},
     {0xFFFF, 0x6666, 0x6666},
     {0xFFFF, 0x3333, 0x3333},
     {0x6666, 0x0000, 0x0000}},
    {{0xCCCC, 0xFFFF, 0xCCCC},
     {0xCCCC, 0xFFFF, 0x9999},
     {0x9999, 0xCCCC, 0x9999},
     {0x6666, 0x9999, 0x6666},
     {0x3333, 0x6666, 0x3333},
     {0x0000, 0x3333, 0x0000}},
    {Grey(0xEEEE), Grey(0xEEEE), Grey(0xDDDD), Grey(0xBBBB), Grey(0x7777), Grey(0x3333)},
    {{0xFFFF, 0xFFFF, 0xFFFF},
     {0xCCCC, 0xFFFF, 0xFFFF},
     {0x9999, 0xCCCC, 0xFFFF},
     {0x6666, 0x9999, 0xCCCC},
     {0x3333, 0x6666, 0x9999},
     {0x0000, 0x3333, 0x6666}},
    {{0xFFFF, 0xFFFF, 0xCCCC},
     {0xFFFF, 0xFFFF, 0x9999},
     {0xCCCC, 0xCCCC, 0x6666},
     {0x9999, 0x9999, 0x3333},
     {0x6666, 0x6666, 0x0000},
     {0x3333, 0x3333, 0x0000}},
};
// This holds the starting values of the first two palette rows, which ResetShadeTable copies back.
const RGBColor initialShades[2][6] = {
    {Grey(0xEE00), Grey(0xCC00), Grey(0xAA00), Grey(0xAA00), Grey(0x8800), Grey(0x7700)},
    {Grey(0x5500), Grey(0x4400), Grey(0x2200), Grey(0x1100), Grey(0x0000), Grey(0x0000)},
};
// The shade table is built once, and stays built until ResetShadeTable clears this flag.
bool shadesBuilt = false;

// The module's two background patterns, shared by every custom view.
struct SharedPatterns {
  // This counts the live custom views; the patterns are freed when it drops to zero.
  int users = 0;
  ZPixPat* normal = nullptr;  // 1001
  ZPixPat* shaded = nullptr;  // 1002
};

SharedPatterns& shared() {
  // This is a function-local static, created on first use.
  static SharedPatterns patterns;
  return patterns;
}

void LoadSharedPatterns(CPlugInView& view) {
  SharedPatterns& s = shared();
  // Only missing patterns are loaded, so a pattern that failed to load is retried on a later call.
  if (s.normal && s.shaded) return;
  PlugInResFileScope resources;
  if (!s.normal) s.normal = view.LoadPattern(1001);
  if (!s.shaded) s.shaded = view.LoadPattern(1002);
}

// The point list must not be empty, because its first element is read unchecked.
void Line(const RGBColor& color, std::initializer_list<Point> points) {
  ZX_RGBForeColor(&color);
  auto it = points.begin();
  ZX_MoveTo(it->h, it->v);
  for (++it; it != points.end(); ++it) ZX_LineTo(it->h, it->v);
}

Point At(int h, int v) {
  // Point stores the vertical coordinate first, while callers pass horizontal then vertical.
  return {static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)};
}

}  // namespace

RGBColor PlateColor(int index, int c) {
  // Both indices are clamped, so any row or column reads inside the table. Index kMinShadeIndex is
  // palette row 0.
  index = std::clamp(index, kMinShadeIndex, kMaxShadeIndex);
  return palette[index - kMinShadeIndex][std::clamp(c, 0, 5)];
}

void BuildShadeTable(const RGBColor& background) {
  if (shadesBuilt) return;
  shadesBuilt = true;
  // Each of the 12 factors scales one entry of the first two rows: factor 11 is close to the
  // background, larger factors are lighter and 0 is black.
  static constexpr int kFactors[12] = {14, 12, 11, 10, 8, 7, 5, 4, 2, 1, 0, 0};
  const std::uint16_t components[3] = {background.red, background.green, background.blue};
  for (int shade = 0; shade < 12; ++shade) {
    std::uint16_t value[3];
    for (int k = 0; k < 3; ++k) {
      // Each component is divided by 11 with rounding and then scaled. For 0xDDDD (56797) the base
      // is 5163: factor 12 gives 61956, and factor 14 gives 72282, which is clamped to 65535.
      const double base = std::trunc(components[k] / 11.0 + 0.5);
      value[k] = static_cast<std::uint16_t>(std::clamp(base * kFactors[shade], 0.0, 65535.0));
    }
    // Shades 0-5 fill the first row and shades 6-11 the second.
    palette[shade / 6][shade % 6] = {value[0], value[1], value[2]};
  }
}

void ResetShadeTable() {
  shadesBuilt = false;
  for (int row = 0; row < 2; ++row)
    for (int c = 0; c < 6; ++c) palette[row][c] = initialShades[row][c];
}

bool HighlightTextColor(std::int16_t highlight, RGBColor* color) {
  static constexpr int kRows[4] = {2, 5, 3, 6};
  // Highlight colours 0-3 pick rows from the same table that GetShadeIndex uses, at column 4. Any
  // other colour returns false and leaves the output unchanged.
  if (highlight < 0 || highlight > 3) return false;
  *color = PlateColor(kRows[highlight], 4);
  return true;
}

CCustomView::CCustomView() {
  ++shared().users;
  // Loading here and again in ReadDescription retries patterns that failed earlier.
  LoadSharedPatterns(*this);
}

CCustomView::~CCustomView() {
  SharedPatterns& s = shared();
  // The last view out frees both patterns and nulls them, so a later view loads them again.
  if (--s.users == 0) {
    if (s.normal) ZX_DisposePixPat(s.normal);
    if (s.shaded) ZX_DisposePixPat(s.shaded);
    s.normal = s.shaded = nullptr;
  }
}

int CCustomView::SharedPatternUsers() {
  return shared().users;
}

void CCustomView::SetPort(OpaqueGrafPtr newPort) {
  if (newPort) {
    RGBColor back;
    // The base back colour is used because this class's own version reads the palette being built.
    CPlugInView::GetBackColor(&back);
    BuildShadeTable(back);
  }
  CPlugInView::SetPort(newPort);
}

void CCustomView::GetForeColor(RGBColor* color) {
  CPlugInView::GetForeColor(color);
}

void CCustomView::ShadedForeColor(bool showHighlight, RGBColor* color) {
  if (showHighlight) {
    std::int16_t colour = 0, value = 0;
    char text[256];
    // The text buffer is 256 bytes, because GetControlHighlight copies that much.
    GetControlHighlight(&colour, &value, text);
    if (!HighlightTextColor(colour, color)) CCustomView::GetForeColor(color);
    return;
  }
  // Shade rows 1 and 4 use fixed blues; other rows keep the normal foreground.
  if (shadeIndex == 1)
    *color = {0x0000, 0x6666, 0xFFFF};
  else if (shadeIndex == 4)
    *color = {0x0000, 0x0000, 0xAAAA};
  else
    CCustomView::GetForeColor(color);
}

void CCustomView::GetBackColor(RGBColor* color) {
  if (plate)
    *color = PlateColor(GetShadeIndex(), 2);
  else
    CPlugInView::GetBackColor(color);
}

ZPixPat* CCustomView::GetBackPattern() {
  if (!plate) return CPlugInView::GetBackPattern();
  // The stored shade row chooses the pattern, so a highlight that changes the drawn row does not
  // switch patterns.
  return shadeIndex != 0 ? shared().shaded : shared().normal;
}

void CCustomView::DrawBackground(const Rect* area) {
  if (plate) {
    DrawPlate(area);
    return;
  }
  Rect r;
  // Nothing is drawn when the area misses the view.
  if (RectsIntersect(*area, Bounds(), &r)) CPlugInView::DrawBackground(&r);
}

void CCustomView::SetHighlight(bool on) {
  CPlugInView::SetHighlight(on);
}

void CCustomView::ReadDescription(DescriptionCursor& cursor) {
  DescriptionList list = cursor.NextList();
  SetID(list.TakeFourChar());
  // After the ID, integers and constants may come in any order. The last integer sets the shade
  // row, and any constant other than the two plate styles throws.
  while (!list.AtEnd()) {
    if (list.PeekKind() == kNodeInteger) {
      const std::int32_t index = list.TakeInteger();
      // A row outside the palette would draw from memory beyond it.
      ThrowIfFalse(index >= kMinShadeIndex && index <= kMaxShadeIndex);
      shadeIndex = static_cast<std::int16_t>(index);
      continue;
    }
    const std::int32_t constant = list.TakeConstant();
    if (constant == kConstPlate) {
      plate = true;
    } else if (constant == kConstInversePlate) {
      plate = true;
      inverse = true;
    } else {
      ThrowTMXError(kErrAssertion);
    }
  }
  LoadSharedPatterns(*this);
}

void CCustomView::SetPlate(bool on, std::int16_t index, std::int16_t edges) {
  plate = on;
  // Out-of-range rows are clamped here, where a description throws on them.
  shadeIndex = static_cast<std::int16_t>(std::clamp<int>(index, kMinShadeIndex, kMaxShadeIndex));
  edgeFlags = edges;
  // A view without a port is not redrawn.
  if (GetPort()) Update(&Bounds());
}

std::int16_t CCustomView::GetShadeIndex() {
  // A highlighted view always uses row 1. Otherwise a control highlight colour from 0 to 3
  // overrides the view's own row.
  if (IsHighlighted()) return 1;
  if (IsControlHighlighted()) {
    std::int16_t colour = 0, value = 0;
    char text[256];
    GetControlHighlight(&colour, &value, text);
    static constexpr std::int16_t kRows[4] = {2, 5, 3, 6};
    if (colour >= 0 && colour <= 3) return kRows[colour];
  }
  return shadeIndex;
}

void CCustomView::DrawPlate(const Rect*) {
  RGBColor savedFore;
  ZX_GetForeColor(&savedFore);
  const int row = GetShadeIndex();
  const auto c = [&](int k) { return PlateColor(row, k); };
  const Rect& b = Bounds();
  const int T = b.top, L = b.left, B = b.bottom, R = b.right;
  const RGBColor fill = c(2);
  ZX_RGBForeColor(&fill);
  // A normal plate is filled inset by 2 on every side. An inverse plate is shifted one pixel down
  // and right, inset by 3 at top and left and by 1 at bottom and right.
  const Rect fillRect = inverse ? Rect{static_cast<std::int16_t>(T + 3), static_cast<std::int16_t>(L + 3),
                                       static_cast<std::int16_t>(B - 1), static_cast<std::int16_t>(R - 1)}
                                : Rect{static_cast<std::int16_t>(T + 2), static_cast<std::int16_t>(L + 2),
                                       static_cast<std::int16_t>(B - 2), static_cast<std::int16_t>(R - 2)};
  ZX_PaintRect(&fillRect);
  // Inverse plates swap the light and dark bevel tones, 0 and 1 with 5 and 4, for a sunken look.
  Line(c(inverse ? 5 : 0), {At(L, B - 2), At(L, T), At(R - 2, T)});
  // DrawGrips uses the current colour, so kinds 0 and 2 take the outer top-left tone and kinds 1
  // and 3 take tone 3.
  if (edgeFlags & kEdgeHorizontalGrips) DrawGrips(0);
  if (edgeFlags & kEdgeVerticalGrips) DrawGrips(2);
  Line(c(inverse ? 4 : 1), {At(L + 1, B - 3), At(L + 1, T + 1), At(R - 3, T + 1)});
  if (inverse)
    Line(c(3), {At(L, B - 1), At(L + 2, B - 3), At(L + 2, T + 2), At(R - 3, T + 2), At(R - 1, T)});
  else
    Line(c(3), {At(L, B - 1), At(L + 2, B - 3), At(R - 3, B - 3), At(R - 3, T + 2), At(R - 1, T)});
  if (edgeFlags & kEdgeHorizontalGrips) DrawGrips(1);
  if (edgeFlags & kEdgeVerticalGrips) DrawGrips(3);
  Line(c(inverse ? 1 : 4), {At(L + 2, B - 2), At(R - 2, B - 2), At(R - 2, T + 2)});
  Line(c(inverse ? 0 : 5), {At(L + 1, B - 1), At(R - 1, B - 1), At(R - 1, T + 1)});
  // The caller's foreground colour is restored after all the bevel lines.
  ZX_RGBForeColor(&savedFore);
}

// Grip lines across the plate in the current colour: kinds 0 and 1 horizontal, 2 and 3 vertical.
void CCustomView::DrawGrips(int kind) {
  Rect r = Bounds();
  ZX_InsetRect(&r, 3, 3);
  int w = r.right - r.left;
  int h = r.bottom - r.top;
  int n = 0;
  if (kind < 2) {
    // Grips repeat every 3 pixels across the bounds inset by 3: a 30-pixel-tall plate leaves 24
    // pixels and gives 8 horizontal grips.
    n = h / 3;
    w -= 2;
  } else {
    n = w / 3;
    h -= 2;
  }
  ZX_MoveTo(r.left, r.top);
  const auto move = [](int dh, int dv) { ZX_Move(static_cast<std::int16_t>(dh), static_cast<std::int16_t>(dv)); };
  const auto line = [](int dh, int dv) { ZX_Line(static_cast<std::int16_t>(dh), static_cast<std::int16_t>(dv)); };
  for (int i = 0; i < n; ++i) {
    switch (kind) {
      // Each pass leaves the pen 3 pixels further along, at the same starting edge, ready for the
      // next grip.
      case 0: move(1, 1), line(w, 0), line(0, -1), move(-(w + 1), 3); break;
      case 1: move(0, 1), line(0, -1), line(w, 0), move(-w, 3); break;
      case 2: move(1, 1), line(0, h), line(-1, 0), move(3, -(h + 1)); break;
      default: move(1, 0), line(-1, 0), line(0, h), move(3, -h); break;
    }
  }
}

}  // namespace hostlib
