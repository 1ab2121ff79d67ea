// A reference-counted picture. Film strips are bitmaps whose frames are stacked vertically; a control
// picks a frame through the source offset it draws from.
#pragma once

#include <memory>

#include "platform/kit/base_object.h"
#include "platform/kit/geometry.h"
#include "platform/kit/image.h"
#include "platform/kit/resources.h"

class CDrawContext;

class CBitmap : public CBaseObject {
 public:
  // Unloaded (zero size, draws nothing) when no resource has that id.
  explicit CBitmap(const CResourceDescription& description);
  explicit CBitmap(kit::Image pixels);
  // A blank, transparent bitmap.
  CBitmap(CCoord width, CCoord height);

  // Draws the part of the bitmap that starts at offset into rect, scaled by alpha.
  virtual void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0),
                    float alpha = 1.0f);

  CCoord getWidth() const noexcept { return pixels ? pixels->width() : 0; }
  CCoord getHeight() const noexcept { return pixels ? pixels->height() : 0; }
  bool isLoaded() const noexcept { return pixels && !pixels->empty(); }
  const CResourceDescription& getResourceDescription() const noexcept { return description; }
  // Null when not loaded.
  const kit::Image* getImage() const noexcept { return pixels.get(); }

 private:
  CResourceDescription description;
  std::shared_ptr<const kit::Image> pixels;
};
