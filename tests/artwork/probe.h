// Looking at painted bitmaps: their frames, where their light and dark pixels lie, and where the
// labels printed on a page land.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "editor/emberline2_layout.h"
#include "platform/kit/font.h"
#include "platform/kit/image.h"
#include "platform/kit/knob.h"
#include "platform/kit/resources.h"
#include "resources/background_art.h"
#include "resources/emberline2_artwork.h"

namespace artworktest {

using emberline2::layout::BitmapSpec;
using emberline2::layout::ControlClass;
using emberline2::layout::ControlSpec;

// The registry paints on first use and keeps the result, so the tests of a process share one
// painting of each bitmap they look at.
inline std::shared_ptr<const kit::Image> painted(std::int32_t id) {
  registerEmberline2Artwork();
  return kit::ResourceRegistry::instance().find(id);
}

inline const BitmapSpec& specOf(std::int32_t id) {
  const BitmapSpec* spec = emberline2::layout::tables().findBitmap(id);
  if (!spec) throw std::logic_error("no such bitmap");
  return *spec;
}

inline double luminance(CColor c) {
  return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
}

// One frame of a film strip, or of a grid of columns, as its own image.
inline kit::Image frameOf(const kit::Image& image, const BitmapSpec& spec, int frame) {
  const int perColumn = spec.layout == emberline2::layout::FrameLayout::Columns ? spec.rowsPerColumn : spec.frames;
  const int left = (frame / perColumn) * spec.frameWidth;
  const int top = (frame % perColumn) * spec.frameHeight;
  kit::Image result(spec.frameWidth, spec.frameHeight);
  for (int y = 0; y < spec.frameHeight; ++y)
    for (int x = 0; x < spec.frameWidth; ++x) result.setPixel(x, y, image.pixel(left + x, top + y));
  return result;
}

inline bool samePixels(const kit::Image& a, const kit::Image& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin());
}

// Luminance as seen over black, so that transparent pixels count as dark.
inline double seenLuminance(CColor c) {
  return luminance(c) * c.alpha / 255.0;
}

// The largest difference of one channel, both colours seen over black.
inline double colourDistance(CColor a, CColor b) {
  const double fa = a.alpha / 255.0;
  const double fb = b.alpha / 255.0;
  return std::max(
      {std::abs(a.red * fa - b.red * fb), std::abs(a.green * fa - b.green * fb), std::abs(a.blue * fa - b.blue * fb)});
}

inline double meanSeenLuminance(const kit::Image& image) {
  double sum = 0;
  for (const CColor c : image.pixels()) sum += seenLuminance(c);
  return sum / static_cast<double>(image.pixels().size());
}

// Angle in radians of `point` around `centre`, clockwise from the right (y grows downwards).
inline double angleAround(double cx, double cy, double x, double y) {
  return std::atan2(y - cy, x - cx);
}

// The difference of two angles, in -pi..pi.
inline double angleDifference(double a, double b) {
  double d = std::fmod(a - b, 2 * M_PI);
  if (d > M_PI) d -= 2 * M_PI;
  if (d < -M_PI) d += 2 * M_PI;
  return d;
}

inline double degrees(double radians) {
  return radians * 180.0 / M_PI;
}

// The angle at which the kit's knob puts its handle for a value, seen from the knob's centre.
inline double kitKnobAngle(const BitmapSpec& spec, float value) {
  CAnimKnob knob(CRect(0, 0, spec.frameWidth, spec.frameHeight), nullptr, 0, spec.frames, spec.frameHeight, nullptr);
  knob.setValue(value);
  CPoint tip;
  knob.valueToPoint(tip);
  return angleAround(spec.frameWidth / 2.0, spec.frameHeight / 2.0, tip.x, tip.y);
}

// The pointer is the brightest thing on a knob: the angle of its brightest pixels' centroid.
inline double pointerAngle(const kit::Image& frame) {
  double brightest = 0;
  for (const CColor c : frame.pixels())
    if (c.alpha > 200) brightest = std::max(brightest, luminance(c));
  double sx = 0;
  double sy = 0;
  int count = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const CColor c = frame.pixel(x, y);
      if (c.alpha > 200 && luminance(c) >= brightest - 12) {
        sx += x + 0.5;
        sy += y + 0.5;
        ++count;
      }
    }
  return angleAround(frame.width() / 2.0, frame.height() / 2.0, sx / count, sy / count);
}

inline // Print stands out from what lies around it: pixels far from the area's median brightness.
int printedPixels(const kit::Image& image, const CRect& area) {
  std::vector<double> levels;
  for (int y = static_cast<int>(area.top); y < static_cast<int>(area.bottom); ++y)
    for (int x = static_cast<int>(area.left); x < static_cast<int>(area.right); ++x)
      if (image.contains(x, y)) levels.push_back(luminance(image.pixel(x, y)));
  if (levels.empty()) return 0;
  std::vector<double> sorted = levels;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  const double median = sorted[sorted.size() / 2];
  return static_cast<int>(
      std::count_if(levels.begin(), levels.end(), [median](double l) { return std::abs(l - median) > 50; }));
}

struct ExpectedBitmap {
  std::int32_t id;
  int width, height, frames, frameWidth, frameHeight;  // frame sizes only where frames > 1
};

inline void expectBitmaps(const editor::layout::LayoutTables& tables, std::span<const ExpectedBitmap> expected) {
  for (const ExpectedBitmap& e : expected) {
    SCOPED_TRACE(e.id);
    const BitmapSpec* spec = tables.findBitmap(e.id);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->width, e.width);
    EXPECT_EQ(spec->height, e.height);
    EXPECT_EQ(spec->frames, e.frames);
    if (e.frames > 1) {
      EXPECT_EQ(spec->frameWidth, e.frameWidth);
      EXPECT_EQ(spec->frameHeight, e.frameHeight);
    }
  }
}

// Where the pixels of a printed label can land: its line box, as the kit places text.
inline CRect printedBox(const ControlSpec& control, const emberline2::layout::Label& label) {
  const double size = emberline2::artwork::labelFontSize(label.style);
  const kit::PixelFont& font = kit::PixelFont::forSize(size);
  const CRect area = emberline2::artwork::labelArea(control, label);
  const int width = font.textWidth(label.text);
  int left = kit::toPixel(area.left);
  if (label.align == emberline2::layout::Align::Center)
    left = kit::toPixel(area.left + (area.getWidth() - width) / 2);
  else if (label.align == emberline2::layout::Align::Right)
    left = kit::toPixel(area.right) - width;
  const int top = kit::toPixel(area.top + (area.getHeight() - font.lineHeight()) / 2);
  return CRect(left, top, left + width, top + font.ascent() + 1);
}

struct Printed {
  std::string name;
  CRect box;
};

inline std::vector<Printed> printedLabels(std::span<const ControlSpec> controls) {
  std::vector<Printed> result;
  for (const ControlSpec& control : controls)
    for (const emberline2::layout::Label& label : control.labels)
      result.push_back({std::string(control.field) + " '" + std::string(label.text) + "'", printedBox(control, label)});
  return result;
}

// Controls whose frames cover their whole rectangle; knobs leave their corners to the background.
inline bool coversItsRectangle(const ControlSpec& control) {
  switch (control.kind) {
    case ControlClass::AnimKnob:
    case ControlClass::AnimKnob2:
    case ControlClass::AnimKnob3:
    case ControlClass::ClickRect:
    case ControlClass::ViewContainerSwitch: return false;
    default: return true;
  }
}

// Every label of a page and the preset strip below it lies inside the bounds, apart from every
// other label, and off every control that would paint over it.
inline void expectLabelsReadable(std::span<const ControlSpec> page, std::span<const ControlSpec> strip,
                                 const CRect& bounds) {
  std::vector<Printed> labels = printedLabels(page);
  const std::vector<Printed> stripLabels = printedLabels(strip);
  labels.insert(labels.end(), stripLabels.begin(), stripLabels.end());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_TRUE(bounds.contains(labels[i].box)) << labels[i].name;
    for (std::size_t j = i + 1; j < labels.size(); ++j)
      EXPECT_FALSE(labels[i].box.rectOverlap(labels[j].box)) << labels[i].name << " collides with " << labels[j].name;
    for (const auto table : {page, strip})
      for (const ControlSpec& control : table)
        if (coversItsRectangle(control)) {
          EXPECT_FALSE(labels[i].box.rectOverlap(control.rect)) << labels[i].name << " hides under " << control.field;
        }
  }
}

}  // namespace artworktest
