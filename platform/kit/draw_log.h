// A record of what was drawn, for tests that check which frame of which bitmap a control showed.
// Off unless a log is attached to the frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/geometry.h"

class CView;

namespace kit {

struct DrawRecord {
  enum class Kind { Bitmap, Text, Line, Rect };

  Kind kind = Kind::Bitmap;
  // The view being drawn at the time; compare only, it may be gone when the log is read.
  const CView* view = nullptr;
  std::int32_t bitmapId = -1;  // resource id of a bitmap, -1 for other drawing
  CPoint source;               // source offset into the bitmap
  CRect destination;           // in frame coordinates, before clipping
  CRect clip;                  // the clip in force, in frame coordinates
  float alpha = 1.0f;
  std::string text;  // the string of a Text record
};

class DrawLog {
 public:
  void add(DrawRecord record) { records.push_back(std::move(record)); }
  void clear() noexcept { records.clear(); }
  const std::vector<DrawRecord>& entries() const noexcept { return records; }
  // The records of one view, in drawing order.
  std::vector<DrawRecord> of(const CView* view) const;

 private:
  std::vector<DrawRecord> records;
};

}  // namespace kit
