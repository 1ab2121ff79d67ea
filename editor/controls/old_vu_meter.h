// The reduced edition's analogue level meter: a needle drawn over a scale bitmap, a cover bitmap that
// hides the needle's pivot, and an over LED that lights, holds after the over and goes off on reset.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/kit/control.h"

namespace controls {

// The levels the needle can show; anything beyond is pinned at the scale's ends.
inline constexpr float kNeedleRest = 0.000001f;
inline constexpr float kNeedleFullScale = 1.44f;

inline float pinnedNeedleLevel(float level) noexcept {
  if (!(level >= kNeedleRest)) return kNeedleRest;  // NaN rests too
  return level > kNeedleFullScale ? kNeedleFullScale : level;
}

// The needle's angle for a level, in radians counter-clockwise from the right with y pointing up:
// 150 degrees at rest, 30 degrees at full scale, over a curve with exponent 1.2. The scale artwork
// places its marks with this too, so the needle points at the mark of the level it shows.
inline double needleAngle(float level) noexcept {
  constexpr double kRestAngle = 2.6179938779914944;  // 5 pi / 6
  constexpr double kSweep = 2.0943951023931953;      // 2 pi / 3
  const double share = static_cast<double>(pinnedNeedleLevel(level)) / static_cast<double>(kNeedleFullScale);
  return kRestAngle - std::pow(share, 1.2) * kSweep;
}

enum class OverLed : std::uint8_t { Lit, Held, Off };

// What an LED state value shows: 0.5 and above lit, -0.5 and below held, anything between off.
inline OverLed overLedOf(float ledState) noexcept {
  if (ledState >= 0.5f) return OverLed::Lit;
  return ledState <= -0.5f ? OverLed::Held : OverLed::Off;
}

// The LED state after an idle's over flag: a new over lights it from any state; when the over ends
// a lit LED falls to held, and held stays held.
inline float nextLedState(float ledState, float over) noexcept {
  const bool overGone = !(over >= 0.5f);
  if (overGone && overLedOf(ledState) == OverLed::Lit) return -1.0f;
  if (overGone && overLedOf(ledState) == OverLed::Held) return ledState;
  return std::isnan(over) ? 0.0f : over;
}

}  // namespace controls

// The needle meter. Every position it takes (scale, cover, LED, pivot) is in the same coordinates as
// its own rectangle, its parent's. The LED bitmap holds three rows of equal height: lit, held, off.
class COldVuMeter : public CControl {
 public:
  COldVuMeter(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* scale, CBitmap* cover,
              const CPoint& ledPosition, CCoord coverX, CCoord coverY, CBitmap* led, CCoord pivotX, CCoord pivotY,
              float innerRadius, float outerRadius);

  // The idle's feed: the needle level (before the range clamp) and the over flag.
  void setLevelAndOver(float level, float over);
  // Forces the LED state value.
  void setOverState(float state);
  void resetOverIndicator();

  float getLedState() const noexcept { return ledState; }
  controls::OverLed getOverLed() const noexcept { return controls::overLedOf(ledState); }

  void draw(CDrawContext* context) override;
  // The left button tells the listener, which decides what a click does.
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new COldVuMeter(*this); }

 private:
  SharedPointer<CBitmap> scale;
  SharedPointer<CBitmap> cover;
  CPoint coverPosition;
  float innerRadius;
  float outerRadius;
  CRect scaleRect;
  CPoint pivot;
  SharedPointer<CBitmap> led;
  CPoint ledRows[3];
  CRect ledRect;
  float ledState;
};
