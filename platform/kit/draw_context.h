// Draws into an RGBA image: the frame's back buffer. Coordinates are local: the offset says where
// local (0, 0) lies in the image; the clip is kept in image pixels and always lies inside the image.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kit/draw_log.h"
#include "platform/kit/font.h"
#include "platform/kit/geometry.h"
#include "platform/kit/image.h"

class CBitmap;
class CView;

enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };
enum CDrawMode { kAliasing = 0, kAntiAliasing };
enum CLineStyle { kLineSolid = 0, kLineOnOffDash };
enum CDrawStyle { kDrawStroked = 0, kDrawFilled, kDrawFilledAndStroked };

class CDrawContext {
 public:
  explicit CDrawContext(kit::Image& target);

  kit::Image& getTarget() noexcept { return target; }

  void setOffset(const CPoint& where) noexcept { state.offset = where; }
  const CPoint& getOffset() const noexcept { return state.offset; }
  // In local coordinates, snapped to whole pixels and limited to the image.
  void setClipRect(const CRect& clip) noexcept;
  CRect& getClipRect(CRect& clip) const noexcept;
  CRect getClipRect() const noexcept;
  void resetClipRect() noexcept;
  // Keeps and restores offset, clip, colours, line settings and font.
  void saveGlobalState();
  void restoreGlobalState();

  void setFrameColor(const CColor& color) noexcept { state.frameColor = color; }
  const CColor& getFrameColor() const noexcept { return state.frameColor; }
  void setFillColor(const CColor& color) noexcept { state.fillColor = color; }
  const CColor& getFillColor() const noexcept { return state.fillColor; }
  void setFontColor(const CColor& color) noexcept { state.fontColor = color; }
  const CColor& getFontColor() const noexcept { return state.fontColor; }
  void setLineWidth(CCoord width) noexcept { state.lineWidth = width; }
  CCoord getLineWidth() const noexcept { return state.lineWidth; }
  void setLineStyle(CLineStyle style) noexcept { state.lineStyle = style; }
  CLineStyle getLineStyle() const noexcept { return state.lineStyle; }
  void setDrawMode(CDrawMode mode) noexcept { state.drawMode = mode; }
  CDrawMode getDrawMode() const noexcept { return state.drawMode; }
  void setGlobalAlpha(float alpha) noexcept { state.globalAlpha = alpha; }
  float getGlobalAlpha() const noexcept { return state.globalAlpha; }

  // Size 0 keeps the font's own size, style -1 its own style.
  void setFont(CFontRef font, CCoord size = 0, std::int32_t style = -1) noexcept;
  CFontRef getFont() const noexcept { return &state.font; }
  CCoord getStringWidth(const char* text) const noexcept;

  // Vertically centred in rect and clipped to it.
  void drawString(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText, bool antialias = true);
  // origin is the left end of the baseline.
  void drawString(const char* text, const CPoint& origin, bool antialias = true);

  // Aliased lines run through the centres of the pixels their integer coordinates name;
  // anti-aliased lines are drawn exactly where their coordinates say.
  void moveTo(const CPoint& where) noexcept { pen = where; }
  void lineTo(const CPoint& where);
  void drawLine(const CPoint& from, const CPoint& to);
  void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
  void fillRect(const CRect& rect) { drawRect(rect, kDrawFilled); }
  void drawPoint(const CPoint& where, const CColor& color);
  void drawBitmap(const CBitmap& bitmap, const CRect& rect, const CPoint& offset = CPoint(0, 0), float alpha = 1.0f);

  // Logging: the log receives every drawing operation, tagged with the current view.
  void setDrawLog(kit::DrawLog* log) noexcept { drawLog = log; }
  void setCurrentView(const CView* view) noexcept { currentView = view; }
  const CView* getCurrentView() const noexcept { return currentView; }

 private:
  struct State {
    CPoint offset;
    CRect clip;
    CColor frameColor = kBlackCColor;
    CColor fillColor = kWhiteCColor;
    CColor fontColor = kBlackCColor;
    CCoord lineWidth = 1;
    CLineStyle lineStyle = kLineSolid;
    CDrawMode drawMode = kAliasing;
    float globalAlpha = 1.0f;
    CFontDesc font;
  };

  CRect toTarget(const CRect& rect) const noexcept;
  void fillPixels(const CRect& targetRect, const CColor& color);
  void log(kit::DrawRecord::Kind kind, const CRect& targetRect, std::int32_t bitmapId = -1,
           const CPoint& source = CPoint(), float alpha = 1.0f, const char* text = nullptr);

  kit::Image& target;
  State state;
  std::vector<State> saved;
  CPoint pen;
  kit::DrawLog* drawLog = nullptr;
  const CView* currentView = nullptr;
};
