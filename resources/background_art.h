// The page backgrounds: brushed charcoal panels carrying every control's printed labels, the scale
// dots around the knobs, and the windows and wells the displays, meters and preset strip sit in,
// all placed from the layout tables the editor builds its controls from.
#pragma once

#include <span>

#include "editor/emberline2_layout.h"
#include "platform/kit/image.h"
#include "resources/canvas.h"

namespace emberline2::artwork {

// The pixel size of the kit font a label is printed in.
double labelFontSize(layout::LabelStyle style) noexcept;

// A label's area on the page.
CRect labelArea(const layout::ControlSpec& control, const layout::Label& label) noexcept;

// A panel with the decorations and labels of `controls` (in page coordinates).
void paintPanel(Canvas& canvas);
void paintControlsOnPanel(Canvas& canvas, std::span<const layout::ControlSpec> controls);

kit::Image paintMainBackground(const layout::BitmapSpec& bitmap);
kit::Image paintSettingsBackground(const layout::BitmapSpec& bitmap);

}  // namespace emberline2::artwork
