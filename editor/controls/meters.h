// Display controls fed by the editor's idle: the needle meter, the over LED and the six-glyph
// numeric readout, all drawn from film strips or glyph strips.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/kit/control.h"

namespace controls {

// Where on its face strip a meter value lands, before the strip's frame count is applied: the
// plain curve for the first face, the square-root curve for the second. Not limited to 1.
float meterCurve(float value, bool squareRoot) noexcept;

}  // namespace controls

// A needle meter with two faces: the background bitmap and a second face, each a strip of `frames`
// frames. Clicking it swaps face and curve and tells the listener through the value (1 = second).
class CMovieMeter : public CControl {
 public:
  CMovieMeter(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t frames,
              std::int32_t frameHeight, CBitmap* face, CBitmap* secondFace, const CPoint& offset,
              std::int32_t scaleFlag);

  void setScaleFlag(std::int32_t flag);
  std::int32_t getScaleFlag() const noexcept { return scaleFlag; }
  float meterCurve(float value) const noexcept { return controls::meterCurve(value, scaleFlag != 0); }
  CBitmap* getSecondFace() const noexcept { return secondFace.get(); }

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CMovieMeter(*this); }

 private:
  CPoint offset;
  std::int32_t frames;
  std::int32_t frameHeight;
  SharedPointer<CBitmap> secondFace;
  std::int32_t scaleFlag;
};

// An over indicator: frame 0 dark, the last frame brightest. An over lights the last frame, which
// fades one frame per redraw while its level is above 0.45 and then stays dimly lit as a record of
// the over until a click or reset() clears it. The displayed level lives in the old value.
class CMovieLED : public CControl {
 public:
  CMovieLED(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t frames,
            std::int32_t frameHeight, CBitmap* strip, const CPoint& offset);

  void reset();

  void draw(CDrawContext* context) override;
  // Clears the LED; the listener is not told.
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CMovieLED(*this); }

 private:
  float decayStep;
  CPoint offset;
  std::int32_t frames;
  std::int32_t frameHeight;
};

enum ReadoutMode : std::int32_t {
  kReadoutBlank = 0,
  kReadoutDecibel = 1,    // signed, two decimals below 10, one above, then dB
  kReadoutFrequency = 2,  // one decimal below 1000 Hz, then "1k05"-style kilohertz
  kReadoutPercent = 3,    // one decimal, then %
  kReadoutPlain = 4,      // unsigned, two decimals, no unit; any unknown mode reads like this
};

// Cells of the glyph strip, stacked from the top; 0 to 9 are the numerals.
enum ReadoutGlyph : std::int32_t {
  kGlyphPoint = 10,
  kGlyphKilo = 11,
  kGlyphPlus = 12,
  kGlyphMinus = 13,
  kGlyphPercent = 14,
  kGlyphDecibel = 15,
  kGlyphHertz = 16,
  kGlyphBlank = 17,
};

namespace controls {

inline constexpr std::size_t kReadoutCells = 6;
using ReadoutGlyphs = std::array<std::int32_t, kReadoutCells>;

// The six glyphs that show value in mode. Numbers that fall outside what a cell can show (and NaN
// or infinities) leave cells blank.
ReadoutGlyphs readoutGlyphs(float value, std::int32_t mode) noexcept;

}  // namespace controls

// The numeric readout: six glyph cells in a row, the first at (x0, y0) in frame coordinates.
class CCounter : public CControl {
 public:
  // The value goes through the kit's setValue and so is limited to 0..1 until the first
  // setValue(value, mode).
  CCounter(const CRect& size, CControlListener* listener, std::int32_t tag, float value, std::int32_t mode,
           std::int32_t x0, std::int32_t y0, std::int32_t glyphWidth, std::int32_t glyphHeight, CBitmap* glyphStrip);

  using CControl::setValue;
  // Stores the value as it is, in display units; mode kReadoutBlank blanks the readout.
  void setValue(float value, std::int32_t mode);
  std::int32_t getMode() const noexcept { return mode; }
  // What the last draw showed.
  const controls::ReadoutGlyphs& getGlyphs() const noexcept { return glyphs; }

  void draw(CDrawContext* context) override;
  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CCounter(*this); }

 private:
  std::int32_t mode;
  controls::ReadoutGlyphs glyphs;
  std::int32_t x0;
  std::int32_t y0;
  std::int32_t glyphWidth;
  std::int32_t glyphHeight;
};
