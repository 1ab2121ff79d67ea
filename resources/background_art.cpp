/*
 * Paints the editor's background bitmaps procedurally onto a canvas. A background starts with a
 * grained metal panel and corner screws; the main page also gets a darker preset strip band. Each
 * control then gets a decoration chosen by its class (knob scale, meter bezel, window, menu
 * button) and, in a second pass, its engraved labels, so every label lands on top of all
 * decorations. The overloads without explicit tables fall back to the layout tables and knobStyle.
 */
#include "resources/background_art.h"

#include <cmath>

#include "platform/kit/font.h"
#include "resources/knob_art.h"
#include "resources/palette.h"

namespace emberline2::artwork {

namespace {

namespace p = palette;
using layout::Align;
using layout::ControlClass;
using layout::ControlSpec;
using layout::Label;
using layout::LabelStyle;

// Per-style appearance of a label, looked up by lookOf and shared with labelFontSize.
struct LabelLook {
  double size;
  CColor ink;
  bool rules;  // lines run from the text to both ends of the area
};

LabelLook lookOf(LabelStyle style) noexcept {
  switch (style) {
    case LabelStyle::Title: return {12, p::kInk, false};
    case LabelStyle::Caption: return {9, p::kInkSoft, false};
    case LabelStyle::Scale: return {9, p::kInkDim, false};
    case LabelStyle::Section: return {12, p::kEmber, true};
    case LabelStyle::Logo: return {24, p::kInk, false};
    case LabelStyle::LogoAccent: return {24, p::kEmber, false};
    case LabelStyle::Hint: return {9, p::kInkDim, false};
  }
  // Reached only for a value outside the listed styles; it gets the Title look.
  return {12, p::kInk, false};
}

Bounds boundsOf(const CRect& rect) noexcept {
  return {rect.left, rect.top, rect.right, rect.bottom};
}

// Takes the rectangle by value, so the caller's rectangle is left as it is.
CRect grown(CRect rect, double dx, double dy) noexcept {
  return rect.extend(dx, dy);
}

// Engraved print: light ink with a dark shadow below.
void printText(Canvas& canvas, std::string_view text, const CRect& area, double size, Align align, CColor ink) {
  CRect shadow = area;
  // The shadow is drawn first, one pixel lower, so the ink pass covers all but its lower edge.
  canvas.text(text, shadow.offset(0, 1), size, align, withAlpha(p::kShadow, 0.65));
  canvas.text(text, area, size, align, ink);
}

void paintRules(Canvas& canvas, std::string_view text, const CRect& area, double size, Align align, CColor ink) {
  // Computes where the text starts for its alignment; centred text starts half the spare width in,
  // e.g. 200 px area and 60 px text start 70 px in.
  const int width = Canvas::textWidth(text, size);
  const double left = align == Align::Left    ? kit::toPixel(area.left)
                      : align == Align::Right ? kit::toPixel(area.right) - width
                                              : kit::toPixel(area.left + (area.getWidth() - width) / 2);
  // Snapping to a pixel row plus 0.5 centres the 1 px line on one row: a middle of 107.5 becomes
  // 107.5, 108.2 becomes 108.5.
  const double y = std::floor(area.top + area.getHeight() / 2) + 0.5;
  const CColor line = withAlpha(ink, 0.45);
  // Each rule keeps a 6 px gap from the text and is drawn only if it still has length; with text
  // at 70 to 130 in 0 to 200 the rules run 0 to 64 and 136 to 200.
  if (left - 6 > area.left) canvas.fill(Stroke{{area.left, y}, {left - 6, y}, 1.0}, line);
  if (left + width + 6 < area.right) canvas.fill(Stroke{{left + width + 6, y}, {area.right, y}, 1.0}, line);
}

void paintLabel(Canvas& canvas, const ControlSpec& control, const Label& label) {
  const LabelLook look = lookOf(label.style);
  const CRect area = labelArea(control, label);
  if (look.rules) paintRules(canvas, label.text, area, look.size, label.align, look.ink);
  printText(canvas, label.text, area, look.size, label.align, look.ink);
}

// A window cut into the panel: dark rim above, lit lip below.
void paintWindow(Canvas& canvas, const RoundRect& window, CColor fill) {
  // The outline's colour depends on height: t is the fraction down the window, the lower 40% gets
  // a faint highlight, and above that the shadow fades from 0.55 alpha at the top to 0.22 at t =
  // 0.6.
  canvas.glow(window, withAlpha(p::kShadow, 0.35), 2.0);
  canvas.fill(window, fill);
  const double top = window.box.top;
  const double height = window.box.bottom - window.box.top;
  canvas.fill(Outline{window, 1.0}, [&](double, double y) {
    const double t = (y - top) / height;
    return t > 0.6 ? withAlpha(p::kHighlight, 0.16) : withAlpha(p::kShadow, 0.55 * (1 - t));
  });
}

// A backlit cream window, darker where the rim overhangs it.
void paintCreamWindow(Canvas& canvas, const RoundRect& window) {
  paintWindow(canvas, window, p::kCream);
  canvas.shade(
      window.bounds(),
      [&](double x, double y) {
        // inside is 1 well inside the shape and fades to 0 over a pixel around its edge; depth
        // falls from 1 at the top to 0 3.5 px down, so at 1.75 px down the shadow alpha is 0.35 *
        // 0.5 = 0.175.
        const double inside = std::clamp(0.5 - window.distance(x, y), 0.0, 1.0);
        const double depth = std::clamp(1.0 - (y - window.box.top) / 3.5, 0.0, 1.0);
        return inside * 0.35 * depth;
      },
      [](double, double) { return p::kShadow; });
}



void paintDisplayWindow(Canvas& canvas, const ControlSpec& control) {
  // Neighbouring displays overlap; their windows keep apart, wide enough for the longest texts.
  const double width = std::min(control.rect.getWidth() - 4, 38.0);
  // The window is centred on the control, at most 38 px wide: a 50 px control gets 38 px, a 30 px
  // control 26 px, and it reaches 1 px above and below the control.
  const double middle = (control.rect.left + control.rect.right) / 2;
  const CRect rect(middle - width / 2, control.rect.top - 1, middle + width / 2, control.rect.bottom + 1);
  // Dark print needs a light window, light print a dark one.
  if (luminance(control.text.fontColor) < 128)
    paintCreamWindow(canvas, RoundRect{boundsOf(rect), 2});
  else
    paintWindow(canvas, RoundRect{boundsOf(rect), 2}, p::kRecess);
}

void paintReadoutWindow(Canvas& canvas, const ControlSpec& control) {
  const double left = control.rect.left;
  const double top = control.rect.top;
  // Six cells of frameWidth side by side make up the readout area.
  const CRect cells(left, top, left + 6.0 * control.frameWidth, top + control.frameHeight);
  paintMeterBezel(canvas, grown(cells, 1, 1));
  // Filled after the bezel, over most of the bezel's recessed window.
  canvas.fill(RoundRect{boundsOf(grown(cells, 2, 2)), 2}, p::kReadoutBack);
}

void paintMenuButton(Canvas& canvas, const CRect& rect) {
  const RoundRect cap{boundsOf(rect), 2.5};
  // Vertical gradient from the lighter grey at the top to the darker at the bottom.
  canvas.fill(cap, [&](double, double y) {
    return mix(CColor{98, 101, 107, 255}, CColor{50, 52, 56, 255}, (y - rect.top) / rect.getHeight());
  });
  const Point c{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  // A downward triangle 6.4 px wide and 3.8 px tall around the centre.
  canvas.fill(Triangle{{c.x - 3.2, c.y - 1.6}, {c.x + 3.2, c.y - 1.6}, {c.x, c.y + 2.2}}, p::kInkSoft);
}

void paintDecoration(Canvas& canvas, const ControlSpec& control, KnobStyleLookup knobStyles) {
  switch (control.kind) {
    case ControlClass::AnimKnob:
    case ControlClass::AnimKnob2:
    case ControlClass::AnimKnob3:
      // A knob gets a scale only when the lookup returns a style for its bitmap.
      if (const KnobStyle* style = knobStyles(control.bitmap))
        paintKnobScale(canvas, *style,
                       {(control.rect.left + control.rect.right) / 2, (control.rect.top + control.rect.bottom) / 2});
      break;
    case ControlClass::MovieMeter: paintMeterBezel(canvas, control.rect); break;
    case ControlClass::Counter: paintReadoutWindow(canvas, control); break;
    case ControlClass::BackDisplay: paintDisplayWindow(canvas, control); break;
    case ControlClass::Label2: paintCreamWindow(canvas, RoundRect{boundsOf(grown(control.rect, 4, 1.5)), 2}); break;
    case ControlClass::TextEdit: paintCreamWindow(canvas, RoundRect{boundsOf(control.rect), 2}); break;
    case ControlClass::OptionMenu: paintMenuButton(canvas, control.rect); break;
    // Other control classes get no decoration, only their labels.
    default: break;
  }
}


}  // namespace

double labelFontSize(LabelStyle style) noexcept {
  // Reads the same table the painting uses, so text sized elsewhere matches what is painted.
  return lookOf(style).size;
}

CRect labelArea(const ControlSpec& control, const Label& label) noexcept {
  CRect area = label.area;
  // Label areas are stored relative to the control's top-left corner.
  return area.offset(control.rect.left, control.rect.top);
}

void paintPanel(Canvas& canvas) {
  const double h = canvas.height();
  canvas.paintAll([h](double x, double y) {
    const auto row = static_cast<std::int32_t>(y);
    // Brightness per pixel combines streaks along each row with a random phase per row, a tone
    // shared by each pair of rows, and per-pixel grain; the light falls from 1.07 at the top to
    // 0.95 at the bottom.
    const double streak = smoothNoise(x / 41.0 + hashNoise(0, row, 7) * 97.0, row, 11);
    const double tone = hashNoise(1, row / 2, 13);
    const double grain = hashNoise(static_cast<std::int32_t>(x), row, 17);
    const double light = 1.07 - 0.12 * (y / h);
    const double level = light * (1 + 0.055 * (streak - 0.5) + 0.03 * (tone - 0.5) + 0.025 * (grain - 0.5));
    return scaled(p::kPanel, level);
  });
  const double w = canvas.width();
  // Half-pixel coordinates keep the 1 px edges crisp: highlight on the top and left edges, shadow
  // on the right and bottom.
  canvas.fill(Stroke{{0, 0.5}, {w, 0.5}, 1.0}, withAlpha(p::kHighlight, 0.18));
  canvas.fill(Stroke{{0.5, 0}, {0.5, h}, 1.0}, withAlpha(p::kHighlight, 0.10));
  canvas.fill(Stroke{{w - 0.5, 0}, {w - 0.5, h}, 1.0}, withAlpha(p::kShadow, 0.4));
  canvas.fill(Stroke{{0, h - 0.5}, {w, h - 0.5}, 1.0}, withAlpha(p::kShadow, 0.5));
}

void paintControlsOnPanel(Canvas& canvas, std::span<const ControlSpec> controls) {
  paintControlsOnPanel(canvas, controls, knobStyle);
}

void paintControlsOnPanel(Canvas& canvas, std::span<const ControlSpec> controls, KnobStyleLookup knobStyles) {
  for (const ControlSpec& control : controls) paintDecoration(canvas, control, knobStyles);
  // Labels are painted only after every decoration, so a neighbour's window never covers a label.
  for (const ControlSpec& control : controls)
    for (const Label& label : control.labels) paintLabel(canvas, control, label);
}

void paintScrew(Canvas& canvas, Point at, double slot) {
  // The shadow sits 1 px below the head; the head's gradient runs diagonally, darker toward the
  // lower right.
  canvas.glow(Circle{{at.x, at.y + 1}, 4.4}, withAlpha(p::kShadow, 0.6), 1.5);
  canvas.fill(Circle{at, 4.4}, [&](double x, double y) {
    const double t = ((y - at.y) + (x - at.x) * 0.5) / 8.8 + 0.5;
    return mix(CColor{160, 162, 166, 255}, CColor{62, 64, 68, 255}, t);
  });
  const Point a = polar(at, 3.2, slot);
  // The negative radius gives the opposite point, so the slot runs 6.4 px through the centre at
  // angle slot.
  const Point b = polar(at, -3.2, slot);
  canvas.fill(Stroke{a, b, 1.3}, CColor{30, 31, 33, 255});
}

void paintStripBand(Canvas& canvas, const CRect& band) {
  // Covers the band with shadow whose alpha grows from 0.38 at its top to 0.48 at its bottom.
  canvas.shade(
      boundsOf(band), [&](double, double y) { return y >= band.top ? 1.0 : 0.0; },
      [&](double, double y) { return withAlpha(p::kShadow, 0.38 + 0.1 * (y - band.top) / band.getHeight()); });
  // A dark line just inside the top edge and a faint highlight just above it form the band's edge.
  canvas.fill(Stroke{{band.left, band.top + 0.5}, {band.right, band.top + 0.5}, 1.0}, withAlpha(p::kShadow, 0.7));
  canvas.fill(Stroke{{band.left, band.top - 0.5}, {band.right, band.top - 0.5}, 1.0}, withAlpha(p::kHighlight, 0.10));
}

void paintMeterBezel(Canvas& canvas, const CRect& rect) {
  // The bezel reaches 6 px beyond the rectangle; its shadow is the same shape 2 px lower.
  const RoundRect outer{boundsOf(grown(rect, 6, 6)), 7};
  canvas.glow(RoundRect{{outer.box.left, outer.box.top + 2, outer.box.right, outer.box.bottom + 2}, 7},
              withAlpha(p::kShadow, 0.55), 4);
  canvas.fill(outer, [&](double, double y) {
    const double t = (y - outer.box.top) / (outer.box.bottom - outer.box.top);
    return mix(CColor{88, 91, 96, 255}, CColor{34, 35, 38, 255}, t);
  });
  canvas.fill(Outline{outer, 1.0}, [&](double, double y) {
    // Its outline is light on the upper half and dark on the lower.
    return y < (outer.box.top + outer.box.bottom) / 2 ? withAlpha(p::kHighlight, 0.22) : withAlpha(p::kShadow, 0.5);
  });
  // The recessed window reaches 1.5 px beyond the rectangle, inside the bezel.
  paintWindow(canvas, RoundRect{boundsOf(grown(rect, 1.5, 1.5)), 2.5}, p::kRecess);
}

kit::Image paintMainBackground(const layout::BitmapSpec& bitmap, const MainPageArt& art) {
  kit::Image image(bitmap.width, bitmap.height);
  Canvas canvas(image);
  paintPanel(canvas);
  const double w = canvas.width();
  // The screws sit in the corners of the area above the strip band, not of the whole image.
  const double bottom = art.stripBand.top;
  paintScrew(canvas, {9, 9}, 0.4);
  paintScrew(canvas, {w - 9, 9}, 1.9);
  paintScrew(canvas, {9, bottom - 9}, 2.6);
  paintScrew(canvas, {w - 9, bottom - 9}, 0.9);
  // Painting order matters: each step paints over the ones before, so the strip band covers the
  // panel and the controls cover the band.
  paintStripBand(canvas, art.stripBand);
  paintControlsOnPanel(canvas, art.page, art.knobStyles);
  paintControlsOnPanel(canvas, art.strip, art.knobStyles);
  return image;
}

kit::Image paintSettingsBackground(const layout::BitmapSpec& bitmap, std::span<const ControlSpec> page,
                                   KnobStyleLookup knobStyles) {
  kit::Image image(bitmap.width, bitmap.height);
  Canvas canvas(image);
  paintPanel(canvas);
  const double w = canvas.width();
  const double h = canvas.height();
  // Here the screws sit in the corners of the whole image, as there is no strip band.
  paintScrew(canvas, {9, 9}, 1.2);
  paintScrew(canvas, {w - 9, 9}, 0.2);
  paintScrew(canvas, {9, h - 9}, 2.1);
  paintScrew(canvas, {w - 9, h - 9}, 1.6);
  paintControlsOnPanel(canvas, page, knobStyles);
  return image;
}

kit::Image paintMainBackground(const layout::BitmapSpec& bitmap) {
  // Uses the layout tables' main page, preset strip and strip band with the default knob styles.
  return paintMainBackground(
      bitmap, {layout::tables().mainPage, layout::tables().presetStrip, layout::kPresetStripBand, knobStyle});
}

kit::Image paintSettingsBackground(const layout::BitmapSpec& bitmap) {
  return paintSettingsBackground(bitmap, layout::tables().settingsPage, knobStyle);
}

}  // namespace emberline2::artwork
