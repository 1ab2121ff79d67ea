// Shows a value as text over a background: the background bitmap (from the back offset) or the back
// colour, a frame, and the text of a string converter (two decimals without one). Draws nothing at
// all with kNoDrawStyle and no text with kNoTextStyle.
#pragma once

#include <cstddef>
#include <string>

#include "platform/kit/control.h"
#include "platform/kit/draw_context.h"
#include "platform/kit/font.h"

// Text buffers handed to string converters hold this many bytes, terminator included.
inline constexpr std::size_t kParamDisplayTextSize = 256;

using CParamDisplayValueToStringProc = void (*)(float value, char* text);
using CParamDisplayValueToStringProcWithData = void (*)(float value, char* text, void* userData);

inline constexpr std::int32_t k3DIn = 1 << 0;
inline constexpr std::int32_t k3DOut = 1 << 1;
inline constexpr std::int32_t kShadowText = 1 << 2;
inline constexpr std::int32_t kNoFrame = 1 << 3;
inline constexpr std::int32_t kPopupStyle = 1 << 9;
inline constexpr std::int32_t kCheckStyle = 1 << 10;
inline constexpr std::int32_t kNoTextStyle = 1 << 11;
inline constexpr std::int32_t kNoDrawStyle = 1 << 12;

class CParamDisplay : public CControl {
 public:
  // A display has no listener and tag -1.
  explicit CParamDisplay(const CRect& size, CBitmap* background = nullptr, std::int32_t style = 0);

  void draw(CDrawContext* context) override;

  // The display keeps a copy of the description.
  virtual void setFont(CFontRef newFont);
  CFontRef getFont() const noexcept { return &font; }
  void setFontColor(const CColor& color);
  const CColor& getFontColor() const noexcept { return fontColor; }
  void setBackColor(const CColor& color);
  const CColor& getBackColor() const noexcept { return backColor; }
  // Transparent by default: no frame shows unless a colour is set.
  void setFrameColor(const CColor& color);
  const CColor& getFrameColor() const noexcept { return frameColor; }
  void setShadowColor(const CColor& color);
  const CColor& getShadowColor() const noexcept { return shadowColor; }
  void setHoriAlign(CHoriTxtAlign align);
  CHoriTxtAlign getHoriAlign() const noexcept { return horiAlign; }
  virtual void setStyle(std::int32_t newStyle);
  std::int32_t getStyle() const noexcept { return style; }
  // The point of the background bitmap drawn at the display's top-left corner.
  void setBackOffset(const CPoint& offset);
  const CPoint& getBackOffset() const noexcept { return backOffset; }
  // Without a background bitmap: leave the back colour out and show what lies beneath.
  void setTextTransparency(bool state);
  bool getTextTransparency() const noexcept { return textTransparent; }
  void setAntialias(bool state) { antialias = state; }
  bool getAntialias() const noexcept { return antialias; }

  void setStringConvert(CParamDisplayValueToStringProc convert);
  void setStringConvert(CParamDisplayValueToStringProcWithData convert, void* userData);
  // The text shown for the current value.
  std::string valueText() const;

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CParamDisplay(*this); }

 protected:
  virtual void drawBackground(CDrawContext* context);
  virtual void drawText(CDrawContext* context, const char* text);

  CFontDesc font;
  CColor fontColor = kWhiteCColor;
  CColor backColor = kBlackCColor;
  CColor frameColor = kTransparentCColor;
  CColor shadowColor = kGreyCColor;
  CHoriTxtAlign horiAlign = kCenterText;
  std::int32_t style;
  CPoint backOffset;
  bool textTransparent = false;
  bool antialias = true;
  CParamDisplayValueToStringProc stringConvert = nullptr;
  CParamDisplayValueToStringProcWithData stringConvertWithData = nullptr;
  void* stringConvertData = nullptr;
};
