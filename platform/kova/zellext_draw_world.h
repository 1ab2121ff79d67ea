// The host's side of the drawing services: offscreen ports onto rasters, the operation log, the
// scripted mouse and keyboard, and the screen the menus pop up on. Tests and tools use this; the
// library only calls the functions of zellext_draw.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/kit/image.h"
#include "platform/kova/kova_types.h"
#include "platform/kova/zellext_draw.h"

namespace zellext {

// One drawing call as the views made it, in port coordinates.
struct DrawOp {
  std::int16_t ordinal = 0;
  std::string name;
  const OpaqueGrafPort* port = nullptr;
  Rect rect{};   // the shape's rectangle, a line's bounding box or a text's box
  Point from{};  // line start, text origin
  Point to{};    // line end
  RGBColor foreColor{};
  RGBColor backColor{};
  std::int16_t textStyle = 0;
  std::string text;
  std::int32_t value = 0;  // a pause's ticks
};

KOVA_EXPORT const std::vector<DrawOp>& DrawOps();
KOVA_EXPORT void ClearDrawOps();

// A port onto a raster of its own, whose pixel (0, 0) lies at `globalTopLeft` on the screen.
KOVA_EXPORT OpaqueGrafPort* NewOffscreenPort(int width, int height, Point globalTopLeft = {});
KOVA_EXPORT void DisposeOffscreenPort(OpaqueGrafPort* port);
KOVA_EXPORT const kit::Image& PortImage(const OpaqueGrafPort* port);
// What has been marked for redrawing in the port's window since the last call, as a bounding box.
KOVA_EXPORT Rect TakeInvalidArea(OpaqueGrafPort* port);

// Scripted input. Each query of the button state takes the next sample (position in global
// coordinates); with none left the button is up and the mouse stays where it was.
struct MouseSample {
  Point where{};
  bool down = false;
};
KOVA_EXPORT void SetMousePosition(Point global, bool down);
KOVA_EXPORT void QueueMouse(std::span<const MouseSample> samples);
// A press at `from`, moved to `to` in `steps` samples, then released there.
KOVA_EXPORT void QueueDrag(Point from, Point to, int steps);
KOVA_EXPORT std::size_t PendingMouseSamples();
// The clipboard then holds a 'TEXT' flavour with these bytes; after a reset it holds nothing.
KOVA_EXPORT void SetScrapText(const std::string& text);

// Back to a fresh state: no port current, empty log and script.
KOVA_EXPORT void ResetDrawWorld();

}  // namespace zellext
