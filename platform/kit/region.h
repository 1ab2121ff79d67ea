// The frame's dirty region: a short list of non-overlapping pixel rectangles. Overlapping additions
// merge into their bounding rectangle, which redraws a little more but keeps the list small.
#pragma once

#include <vector>

#include "platform/kit/geometry.h"

namespace kit {

class Region {
 public:
  // Snapped outward to whole pixels; empty rectangles are ignored.
  void add(const CRect& rect);
  void clear() noexcept { rects.clear(); }
  bool empty() const noexcept { return rects.empty(); }
  const std::vector<CRect>& getRects() const noexcept { return rects; }
  CRect bounds() const noexcept;
  bool intersects(const CRect& rect) const noexcept;
  bool covers(const CRect& rect) const noexcept;

 private:
  std::vector<CRect> rects;
};

}  // namespace kit
