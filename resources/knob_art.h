// Knobs: a knurled black skirt under a spun-metal cap with a white pointer, inside an ember value
// arc. Frame k of n shows the value k / (n - 1) at the kit knob's angle for that value, so a
// circular drag keeps the pointer under the mouse. The scale dots around a knob belong to the page
// background.
#pragma once

#include <cstdint>
#include <numbers>

#include "editor/emberline2_layout.h"
#include "platform/kit/image.h"
#include "resources/canvas.h"

namespace emberline2::artwork {

// The kit knob's scale: it starts at the lower left and turns clockwise through the top.
inline constexpr double kKnobStartAngle = 3 * std::numbers::pi / 4;
inline constexpr double kKnobRangeAngle = 3 * std::numbers::pi / 2;

inline double knobAngle(double value) noexcept {
  return kKnobStartAngle + value * kKnobRangeAngle;
}

struct KnobStyle {
  double skirtRadius;
  double capRadius;
  double arcRadius;  // the value arc; a width of 0 leaves it out
  double arcWidth;
  bool bipolar;  // the arc grows from the top instead of from the start
  int ridges;    // knurls around the skirt
  double scaleRadius;
  double scaleDot;
  int scaleSteps;
};

// The style of a knob bitmap; null for an id that is no knob.
const KnobStyle* knobStyle(std::int32_t bitmapId) noexcept;

// An edition's styles by bitmap id; the editions number their knob bitmaps differently.
using KnobStyleLookup = const KnobStyle* (*)(std::int32_t bitmapId) noexcept;

void paintKnob(Canvas& canvas, const KnobStyle& style, double value);
// Every frame of a knob bitmap, stacked or in columns as the bitmap says.
kit::Image paintKnobBitmap(const layout::BitmapSpec& bitmap);
kit::Image paintKnobBitmap(const layout::BitmapSpec& bitmap, const KnobStyle& style);
// The scale dots for a knob whose centre lies at `centre` on a page background.
void paintKnobScale(Canvas& background, const KnobStyle& style, Point centre);

}  // namespace emberline2::artwork
