/*
 * Draws a value as text over a background. draw paints the bitmap or back colour and the frame
 * through drawBackground, then the string from valueText through drawText, and style bits can skip
 * either step. valueText tries the converter with user data first, then the plain one, and
 * otherwise writes fixed notation with two decimals. Each setter stores its value and marks the
 * display dirty so the next draw shows it.
 */
#include "platform/kit/param_display.h"

#include <array>
#include <charconv>

// The font description is copied from kNormalFont, so a later setFont changes only this display.
// Displays never take focus, and CTextEdit turns focus back on.
CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, std::int32_t style)
    : CControl(size, nullptr, -1, background), font(*kNormalFont), style(style) {
  setWantsFocus(false);
}

void CParamDisplay::draw(CDrawContext* context) {
  // With kNoDrawStyle, nothing at all is painted, yet the display is still marked clean.
  if (!(style & kNoDrawStyle)) {
    drawBackground(context);
    if (!(style & kNoTextStyle)) drawText(context, valueText().c_str());
  }
  setDirty(false);
}

// A bitmap wins over the back colour. The back colour is filled only when text transparency is
// off. The frame is drawn in either case unless kNoFrame is set.
void CParamDisplay::drawBackground(CDrawContext* context) {
  if (background) {
    background->draw(context, size, backOffset);
  } else if (!textTransparent) {
    context->setFillColor(backColor);
    context->drawRect(size, kDrawFilled);
  }
  if (style & kNoFrame) return;
  // A bevel: k3DIn puts the shadow colour on the top and left edges and the frame colour on the
  // bottom and right, and k3DOut does the reverse. With both bits set, k3DIn decides. Lines sit on
  // the last pixel inside (right - 1, bottom - 1), and aliasing keeps them one pixel sharp.
  if (style & (k3DIn | k3DOut)) {
    const CColor light = style & k3DIn ? shadowColor : frameColor;
    const CColor dark = style & k3DIn ? frameColor : shadowColor;
    context->setDrawMode(kAliasing);
    context->setLineWidth(1);
    context->setFrameColor(light);
    context->drawLine(CPoint(size.left, size.bottom - 1), CPoint(size.left, size.top));
    context->drawLine(CPoint(size.left, size.top), CPoint(size.right - 1, size.top));
    context->setFrameColor(dark);
    context->drawLine(CPoint(size.right - 1, size.top + 1), CPoint(size.right - 1, size.bottom - 1));
    context->drawLine(CPoint(size.right - 1, size.bottom - 1), CPoint(size.left + 1, size.bottom - 1));
  } else if (frameColor.alpha > 0) {
    context->setLineWidth(1);
    context->setFrameColor(frameColor);
    context->drawRect(size, kDrawStroked);
  }
}

void CParamDisplay::drawText(CDrawContext* context, const char* text) {
  context->setFont(&font);
  // The shadow is the same string one pixel right and down, drawn first so the real text covers
  // it.
  if (style & kShadowText) {
    CRect shadow = size;
    context->setFontColor(shadowColor);
    context->drawString(text, shadow.offset(1, 1), horiAlign, antialias);
  }
  context->setFontColor(fontColor);
  context->drawString(text, size, horiAlign, antialias);
}

// The buffer starts zero-filled, so a converter that writes nothing gives an empty string. The
// last byte is forced to zero after any converter, so the string always ends inside the buffer.
std::string CParamDisplay::valueText() const {
  std::array<char, kParamDisplayTextSize> text{};
  if (stringConvertWithData) {
    stringConvertWithData(value, text.data(), stringConvertData);
  } else if (stringConvert) {
    stringConvert(value, text.data());
  } else {
    // to_chars is given one byte less than the buffer, so the terminator written at result.ptr
    // stays inside it; 0.5 becomes "0.50".
    const auto result = std::to_chars(text.data(), text.data() + text.size() - 1, value, std::chars_format::fixed, 2);
    *result.ptr = 0;
  }
  text.back() = 0;
  return text.data();
}

// A null font keeps the current one but still marks the display dirty.
void CParamDisplay::setFont(CFontRef newFont) {
  if (newFont) font = *newFont;
  setDirty(true);
}

void CParamDisplay::setFontColor(const CColor& color) {
  fontColor = color;
  setDirty(true);
}

void CParamDisplay::setBackColor(const CColor& color) {
  backColor = color;
  setDirty(true);
}

void CParamDisplay::setFrameColor(const CColor& color) {
  frameColor = color;
  setDirty(true);
}

void CParamDisplay::setShadowColor(const CColor& color) {
  shadowColor = color;
  setDirty(true);
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align) {
  horiAlign = align;
  setDirty(true);
}

void CParamDisplay::setStyle(std::int32_t newStyle) {
  style = newStyle;
  setDirty(true);
}

void CParamDisplay::setBackOffset(const CPoint& offset) {
  backOffset = offset;
  setDirty(true);
}

void CParamDisplay::setTextTransparency(bool state) {
  textTransparent = state;
  setDirty(true);
}

// Setting one kind of converter clears the other, because valueText would otherwise prefer the one
// with data.
void CParamDisplay::setStringConvert(CParamDisplayValueToStringProc convert) {
  stringConvert = convert;
  stringConvertWithData = nullptr;
  setDirty(true);
}

void CParamDisplay::setStringConvert(CParamDisplayValueToStringProcWithData convert, void* userData) {
  stringConvertWithData = convert;
  stringConvertData = userData;
  stringConvert = nullptr;
  setDirty(true);
}

bool CParamDisplay::isTypeOf(const char* type) const {
  return kit::sameType(type, "CParamDisplay") || CControl::isTypeOf(type);
}
