/*
 * Turns meter levels and readout values into film-strip frames and glyph cells for three display
 * controls. The free functions keep no state: meterCurve maps a level to a point on a meter face,
 * and readoutGlyphs picks a formatter by mode, each returning six strip cell indices. CMovieMeter
 * and CMovieLED pick a frame from the value in draw and overwrite that value as they clip it.
 * CCounter recomputes its glyphs from value and mode on every draw, so its setValue only stores
 * and marks dirty.
 */
#include "editor/controls/meters.h"

#include <cmath>

#include "effect/value_text.h"
#include "platform/kit/draw_context.h"

namespace controls {

// On either curve, value 0 lands at 0.018 and value 1 at 0.635, because the power and the square
// root both leave 0 and 1 unchanged; values above 1 land past 0.635.
float meterCurve(float value, bool squareRoot) noexcept {
  float curve = static_cast<float>(std::pow(static_cast<double>(value), 1.2));
  if (squareRoot) curve = std::sqrt(curve);
  return static_cast<float>(curve * 0.617 + 0.018);
}

namespace {

// Integer parts and numerals stay in double: values far beyond a cell's reach (or NaN) must come
// out blank, not as an out-of-range integer conversion.
double whole(double x) noexcept {
  return std::trunc(x);
}
double lastNumeral(double x) noexcept {
  return std::fmod(whole(x), 10.0);
}

// Any comparison with NaN is false, so NaN and anything outside lowest to highest take
// `otherwise`, which is blank unless the caller passes another cell.
std::int32_t numeralIn(double n, double lowest, double highest, std::int32_t otherwise = kGlyphBlank) noexcept {
  return n >= lowest && n <= highest ? static_cast<std::int32_t>(n) : otherwise;
}
std::int32_t numeral(double n) noexcept {
  return numeralIn(n, 0, 9);
}
bool isNumeral(std::int32_t glyph) noexcept {
  return glyph >= 0 && glyph <= 9;
}

// Below 10 it shows two decimals: -3.5 reads minus, 3, point, 5, 0, dB. A rounded value within
// 0.01 of zero gets no sign, and from 100 up the tens cell is blank.
ReadoutGlyphs decibels(double v) noexcept {
  const double d = roundToDecimals(v, 2);
  const double a = std::abs(d);
  ReadoutGlyphs g{};
  g[0] = d > 0.01 ? kGlyphPlus : d < -0.01 ? kGlyphMinus : kGlyphBlank;
  if (a >= 10) {
    g[1] = numeralIn(whole(a * 0.1), 1, 9);
    g[2] = numeral(whole(a) - 10 * whole(a * 0.1));
    g[3] = kGlyphPoint;
    // The tenths come from the unrounded value: 12.96 reads 12.9.
    g[4] = numeral(whole(std::abs(v - whole(d)) * 10));
  } else {
    g[1] = numeral(whole(a));
    g[2] = kGlyphPoint;
    g[3] = numeral(lastNumeral(a * 10));
    g[4] = numeral(lastNumeral(a * 100));
  }
  g[5] = kGlyphDecibel;
  return g;
}

// A value that rounds up to 1000, such as 999.96, takes the kilohertz branch and reads blank, 1,
// k, 0, 0, Hz.
ReadoutGlyphs frequency(double v) noexcept {
  // Kilohertz are shown to tens of hertz, so they round there.
  const double d = v < 1000 ? roundToDecimals(v, 1) : roundToDecimals(v, -1);
  const double a = std::abs(d);
  ReadoutGlyphs g{};
  if (d < 1000) {
    // Leading zeros are blanked cell by cell. The tens cell shows after a hundreds numeral, or
    // when it is 1 to 9 itself, and the units cell falls back to 0. So 5.2 reads blank, blank, 5,
    // point, 2, and 0.3 reads blank, blank, 0, point, 3.
    const double hundreds = whole(a * 0.01);
    g[0] = numeralIn(hundreds, 1, 9);
    g[1] = isNumeral(g[0]) ? numeral(whole(a * 0.1 - 10 * hundreds)) : numeralIn(whole(a * 0.1), 1, 9);
    double units = whole(a);
    if (isNumeral(g[0])) units -= 100.0 * g[0];
    if (isNumeral(g[1])) units -= 10.0 * g[1];
    g[2] = isNumeral(g[1]) ? numeralIn(units, 0, 9, 0) : numeralIn(units, 1, 9, 0);
    g[3] = kGlyphPoint;
    g[4] = numeralIn(whole((a - whole(a)) * 10), 0, 9, 0);
  } else {
    // Kilohertz take two whole and two decimal digits around the k, so 12350 reads 1, 2, k, 3, 5;
    // from 100000 up the first cell is blank.
    g[0] = numeralIn(whole(a * 0.0001), 1, 9);
    g[1] = numeral(lastNumeral(a * 0.001));
    g[2] = kGlyphKilo;
    g[3] = numeral(lastNumeral(a * 0.01));
    g[4] = numeral(lastNumeral(a * 0.1));
  }
  g[5] = kGlyphHertz;
  return g;
}

// There is no sign. Hundreds above 9 blank the first cell, and the tens cell is blank when it and
// the hundreds are both zero, so 5.5 reads blank, blank, 5, point, 5, %.
ReadoutGlyphs percent(double v) noexcept {
  const double d = roundToDecimals(v, 1);
  const double a = std::abs(d);
  const double hundreds = whole(a * 0.01);
  ReadoutGlyphs g{};
  g[0] = numeralIn(hundreds, 1, 9);
  const double tens = whole(a * 0.1) - 10 * hundreds;
  g[1] = isNumeral(g[0]) ? numeral(tens) : numeralIn(tens, 1, 9);
  g[2] = numeral(whole(a) - 10 * whole(a * 0.1));
  g[3] = kGlyphPoint;
  g[4] = numeral(whole(std::abs(d - whole(d)) * 10));
  g[5] = kGlyphPercent;
  return g;
}

// Digits above the hundreds are dropped rather than blanked: 1234 reads 2, 3, 4, point, 0, 0.
ReadoutGlyphs plain(double v) noexcept {
  const double a = std::abs(roundToDecimals(v, 2));
  ReadoutGlyphs g{};
  g[0] = numeralIn(lastNumeral(a * 0.01), 1, 9);
  const double tens = lastNumeral(a * 0.1);
  g[1] = isNumeral(g[0]) ? numeral(tens) : numeralIn(tens, 1, 9);
  g[2] = numeral(lastNumeral(a));
  g[3] = kGlyphPoint;
  g[4] = numeral(lastNumeral(a * 10));
  g[5] = numeral(lastNumeral(a * 100));
  return g;
}

}  // namespace

ReadoutGlyphs readoutGlyphs(float value, std::int32_t mode) noexcept {
  const double v = value;
  switch (mode) {
    case kReadoutBlank: {
      ReadoutGlyphs blank{};
      blank.fill(kGlyphBlank);
      return blank;
    }
    case kReadoutDecibel: return decibels(v);
    case kReadoutFrequency: return frequency(v);
    case kReadoutPercent: return percent(v);
    default: return plain(v);
  }
}

}  // namespace controls

CMovieMeter::CMovieMeter(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t frames,
                         std::int32_t frameHeight, CBitmap* face, CBitmap* secondFace, const CPoint& offset,
                         std::int32_t scaleFlag)
    : CControl(size, listener, tag, face),
      offset(offset),
      frames(frames),
      frameHeight(frameHeight),
      secondFace(secondFace),
      scaleFlag(scaleFlag) {}

void CMovieMeter::setScaleFlag(std::int32_t flag) {
  scaleFlag = flag;
  setDirty(true);
}

void CMovieMeter::draw(CDrawContext* context) {
  // Negative values are cut to 0 in the stored value itself. The curve result is capped at 1 but
  // keeps its 0.018 floor, so with 101 frames value 0 shows frame 2, not frame 0.
  if (value < 0) value = 0;
  float x = meterCurve(value);
  if (x > 1) x = 1;
  // In double: 100 * 0.635f must stay below 63.5 for value 1 to show frame 63.
  const auto frame = static_cast<std::int32_t>((frames - 1) * static_cast<double>(x) + 0.5);
  const CPoint source(offset.x, offset.y + static_cast<CCoord>(frame) * frameHeight);
  // Flag 0 draws the background and any other flag the second face; a missing face draws nothing,
  // but the meter is still marked clean.
  if (CBitmap* face = scaleFlag == 0 ? background.get() : secondFace.get()) face->draw(context, size, source, 1.0f);
  setDirty(false);
}

CMouseEventResult CMovieMeter::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  scaleFlag = scaleFlag <= 0 ? 1 : 0;
  // The editor reads the new face from the value.
  CControl::setValue(static_cast<float>(scaleFlag));
  invalid();
  valueChanged();
  return kMouseEventHandled;
}

bool CMovieMeter::isTypeOf(const char* type) const {
  return kit::sameType(type, "CMovieMeter") || CControl::isTypeOf(type);
}

CMovieLED::CMovieLED(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t frames,
                     std::int32_t frameHeight, CBitmap* strip, const CPoint& offset)
    : CControl(size, listener, tag, strip),
      decayStep(1.0f / static_cast<float>(frames - 1)),
      offset(offset),
      frames(frames),
      frameHeight(frameHeight) {
  setMouseEnabled(true);
  oldValue = 0.0f;
  value = 0.0f;
}

void CMovieLED::reset() {
  oldValue = 0.0f;
  CControl::setValue(0.0f);
  setDirty(true);
}

// Each draw, the shown level falls by decayStep while it is above 0.45, and the value fed since
// the last draw can only raise it; value is then overwritten with the shown level. With 11 frames,
// fed 1 once and then 0, the LED shows frames 10, 9 and so on down to 4, then holds there at 0.4.
void CMovieLED::draw(CDrawContext* context) {
  float level = oldValue;
  if (oldValue > 0.45) level = oldValue - decayStep;
  if (level < 0) level = 0;
  if (value < level) value = level;
  oldValue = value;
  if (value > 1) value = 1;
  CPoint source = offset;
  if (value > 0) source.y += static_cast<std::int32_t>((frames - 1) * static_cast<double>(value) + 0.5) * frameHeight;
  if (background) background->draw(context, size, source, 1.0f);
  setDirty(false);
}

CMouseEventResult CMovieLED::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  // reset() zeroes both the stored and the shown level, so the held glow goes dark at once.
  reset();
  invalid();
  return kMouseEventHandled;
}

bool CMovieLED::isTypeOf(const char* type) const {
  return kit::sameType(type, "CMovieLED") || CControl::isTypeOf(type);
}

CCounter::CCounter(const CRect& size, CControlListener* listener, std::int32_t tag, float value, std::int32_t mode,
                   std::int32_t x0, std::int32_t y0, std::int32_t glyphWidth, std::int32_t glyphHeight,
                   CBitmap* glyphStrip)
    : CControl(size, listener, tag, glyphStrip),
      mode(mode),
      glyphs(controls::readoutGlyphs(0.0f, kReadoutBlank)),
      x0(x0),
      y0(y0),
      glyphWidth(glyphWidth),
      glyphHeight(glyphHeight) {
  CControl::setValue(value);
}

void CCounter::setValue(float newValue, std::int32_t newMode) {
  value = newValue;
  mode = newMode;
  setDirty(true);
}

void CCounter::draw(CDrawContext* context) {
  glyphs = controls::readoutGlyphs(value, mode);
  if (background) {
    // The cells are placed in frame coordinates; the context draws in the parent's.
    CPoint parentOrigin;
    localToFrame(parentOrigin);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const CRect cell(CPoint(x0 + static_cast<CCoord>(i) * glyphWidth, y0) - parentOrigin,
                       CPoint(glyphWidth, glyphHeight));
      // Glyph g's cell starts g times glyphHeight down the strip, so the strip needs 18 cells, 0
      // through kGlyphBlank.
      background->draw(context, cell, CPoint(0, static_cast<CCoord>(glyphs[i]) * glyphHeight), 1.0f);
    }
  }
  setDirty(false);
}

bool CCounter::isTypeOf(const char* type) const {
  return kit::sameType(type, "CCounter") || CControl::isTypeOf(type);
}
