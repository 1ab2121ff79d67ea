/*
 * Collects dirty areas as a list of pixel rectangles that never overlap each other. add snaps the
 * new rectangle outward, folds every stored rectangle that overlaps it or lies inside it into one
 * bounding rectangle, and then stores that. The queries test the stored rectangles one by one.
 */
#include "platform/kit/region.h"

#include <algorithm>

namespace kit {

void Region::add(const CRect& rect) {
  CRect merged = pixelBounds(rect);
  if (merged.isEmpty()) return;
  // Merging can make the grown rectangle touch others, so repeat until nothing overlaps it.
  for (bool grew = true; grew;) {
    grew = false;
    for (auto it = rects.begin(); it != rects.end();) {
      if (it->contains(merged)) return;
      // Adding (0,0,10,10) and then (5,5,15,15) leaves the single rectangle (0,0,15,15).
      if (merged.rectOverlap(*it) || merged.contains(*it)) {
        merged.unite(*it);
        it = rects.erase(it);
        grew = true;
      } else {
        ++it;
      }
    }
  }
  rects.push_back(merged);
}

CRect Region::bounds() const noexcept {
  CRect all;
  for (const auto& rect : rects) all.unite(rect);
  return all;
}

bool Region::intersects(const CRect& rect) const noexcept {
  return std::any_of(rects.begin(), rects.end(), [&](const CRect& r) { return r.rectOverlap(rect); });
}

// True only when one stored rectangle holds all of rect; a rect split across two neighbours does
// not count as covered.
bool Region::covers(const CRect& rect) const noexcept {
  return std::any_of(rects.begin(), rects.end(), [&](const CRect& r) { return r.contains(rect); });
}

}  // namespace kit
