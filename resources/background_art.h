// The page backgrounds: brushed charcoal panels carrying every control's printed labels, the scale
// dots around the knobs, and the windows and wells the displays, meters and preset strip sit in,
// all placed from the layout tables the editor builds its controls from.
#pragma once

#include <span>

#include "editor/emberline2_layout.h"
#include "platform/kit/image.h"
#include "resources/canvas.h"
#include "resources/knob_art.h"

namespace emberline2::artwork {

// The pixel size of the kit font a label is printed in.
double labelFontSize(layout::LabelStyle style) noexcept;

// A label's area on the page.
CRect labelArea(const layout::ControlSpec& control, const layout::Label& label) noexcept;

// A panel with the decorations and labels of `controls` (in page coordinates).
void paintPanel(Canvas& canvas);
void paintControlsOnPanel(Canvas& canvas, std::span<const layout::ControlSpec> controls);
// The same with an edition's knob styles for the knobs' scale dots.
void paintControlsOnPanel(Canvas& canvas, std::span<const layout::ControlSpec> controls, KnobStyleLookup knobStyles);

// The pieces a page is built from.
void paintScrew(Canvas& canvas, Point at, double slot);
// The darker band the preset strip sits on.
void paintStripBand(Canvas& canvas, const CRect& band);
// The bezel and dark window around a meter's rectangle.
void paintMeterBezel(Canvas& canvas, const CRect& rect);

// A main page above the preset strip: the panel with a screw in each corner above the strip's band,
// the page's and the strip's controls.
struct MainPageArt {
  std::span<const layout::ControlSpec> page;
  std::span<const layout::ControlSpec> strip;
  CRect stripBand;
  KnobStyleLookup knobStyles;
};
kit::Image paintMainBackground(const layout::BitmapSpec& bitmap, const MainPageArt& art);
kit::Image paintSettingsBackground(const layout::BitmapSpec& bitmap, std::span<const layout::ControlSpec> page,
                                   KnobStyleLookup knobStyles);

// The full edition's pages.
kit::Image paintMainBackground(const layout::BitmapSpec& bitmap);
kit::Image paintSettingsBackground(const layout::BitmapSpec& bitmap);

}  // namespace emberline2::artwork
