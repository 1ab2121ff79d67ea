// The host's side of the drawing services: offscreen ports onto rasters, the operation log, the
// scripted mouse and keyboard, and the screen the menus pop up on. Tests and tools use this; the
// library only calls the functions of zellext_draw.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/kit/image.h"
#include "platform/kova/zellext_draw.h"

namespace zellext {

// One drawing call as the views made it, in port coordinates.
struct DrawOp {
  std::int16_t ordinal = 0;
  std::string name;
  const ZPort* port = nullptr;
  Rect rect{};   // the shape's rectangle, a line's bounding box or a text's box
  Point from{};  // line start, text origin
  Point to{};    // line end
  RGBColor foreColor{};
  RGBColor backColor{};
  std::int16_t textStyle = 0;
  std::string text;
};

const std::vector<DrawOp>& DrawOps();
void ClearDrawOps();

// A port onto a raster of its own, whose pixel (0, 0) lies at `globalTopLeft` on the screen.
ZPort* NewOffscreenPort(int width, int height, Point globalTopLeft = {});
void DisposeOffscreenPort(ZPort* port);
const kit::Image& PortImage(const ZPort* port);
// What has been marked for redrawing in the port's window since the last call, as a bounding box.
Rect TakeInvalidArea(ZPort* port);

// Scripted input. Each query of the button state takes the next sample (position in global
// coordinates); with none left the button is up and the mouse stays where it was.
struct MouseSample {
  Point where{};
  bool down = false;
};
void SetMousePosition(Point global, bool down);
void QueueMouse(std::span<const MouseSample> samples);
// A press at `from`, moved to `to` in `steps` samples, then released there.
void QueueDrag(Point from, Point to, int steps);
std::size_t PendingMouseSamples();
void SetKeysDown(std::span<const std::uint8_t> keyCodes);
void SetScrapText(const std::string& text);

// Back to a fresh state: no ports current, empty log and script, tick count 0.
void ResetDrawWorld();

}  // namespace zellext
