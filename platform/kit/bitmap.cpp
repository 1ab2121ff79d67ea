/*
 * Builds the shared, read-only pixel image in one of three ways: from the resource registry by id,
 * by moving in a given image, or as a blank image of the given size converted to pixels. Drawing
 * is handed to the draw context.
 */
#include "platform/kit/bitmap.h"

#include <utility>

#include "platform/kit/draw_context.h"

CBitmap::CBitmap(const CResourceDescription& description)
    : description(description), pixels(kit::ResourceRegistry::instance().find(description.id)) {}

CBitmap::CBitmap(kit::Image image) : pixels(std::make_shared<const kit::Image>(std::move(image))) {}

CBitmap::CBitmap(CCoord width, CCoord height)
    : pixels(std::make_shared<const kit::Image>(kit::toPixel(width), kit::toPixel(height))) {}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset, float alpha) {
  // A null context draws nothing.
  if (context) context->drawBitmap(*this, rect, offset, alpha);
}
