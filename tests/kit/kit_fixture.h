// Shared pieces of the kit tests: a headless frame with a draw log, film strips whose frames tell
// themselves apart by colour, and views and listeners that record what reached them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/headless_window.h"
#include "platform/kit/kit.h"

namespace kittest {

inline CColor stripColor(int frame) { return {static_cast<std::uint8_t>(10 + frame), 100, 200, 255}; }

// Frame k of the strip is filled with stripColor(k).
inline kit::Image filmStrip(int width, int frameHeight, int frames) {
  kit::Image image(width, frameHeight * frames);
  for (int k = 0; k < frames; ++k) image.fillRect(0, k * frameHeight, width, (k + 1) * frameHeight, stripColor(k));
  return image;
}

struct RecordingListener : CControlListener {
  void valueChanged(CControl* control) override {
    values.push_back(control->getValue());
    if (onChange) onChange(control);
  }
  void controlBeginEdit(CControl*) override { ++begins; }
  void controlEndEdit(CControl*) override { ++ends; }

  std::vector<float> values;
  int begins = 0;
  int ends = 0;
  std::function<void(CControl*)> onChange;
};

class FrameTest : public ::testing::Test {
 protected:
  static constexpr CCoord kWidth = 200;
  static constexpr CCoord kHeight = 100;

  FrameTest()
      : frame(owned(new CFrame(CRect(0, 0, kWidth, kHeight), std::make_unique<kit::HeadlessWindow>(kWidth, kHeight)))),
        window(kit::headlessWindowOf(frame.get())) {
    kit::setKnobMode(kCircularMode);
    frame->setBackgroundColor(kWhiteCColor);
    frame->setDrawLog(&log);
  }
  ~FrameTest() override {
    if (frame) frame->close();
  }

  // Adds a view to the frame and hands back a plain pointer; the frame owns it.
  template <class View>
  View* add(View* view, CViewContainer* container = nullptr) {
    (container ? container : frame.get())->addView(view);
    return view;
  }

  CColor pixel(int x, int y) const { return frame->getBackBuffer().pixel(x, y); }

  // Outlives the frame's views, which may still talk to it while the frame closes.
  RecordingListener listener;
  SharedPointer<CFrame> frame;
  kit::HeadlessWindow* window;
  kit::DrawLog log;
};


// Records its mouse events as "name@x,y" with the point it was given.
class ProbeView : public CView {
 public:
  explicit ProbeView(const CRect& size, CMouseEventResult downResult = kMouseEventHandled, bool* destroyed = nullptr)
      : CView(size), downResult(downResult), destroyed(destroyed) {}
  ~ProbeView() override {
    if (destroyed) *destroyed = true;
  }

  CMouseEventResult onMouseDown(CPoint& where, const CButtonState&) override {
    record("down", where);
    if (onDown) onDown();
    return downResult;
  }
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState&) override {
    record("moved", where);
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState&) override {
    record("up", where);
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseEntered(CPoint& where, const CButtonState&) override {
    record("entered", where);
    return kMouseEventHandled;
  }
  CMouseEventResult onMouseExited(CPoint& where, const CButtonState&) override {
    record("exited", where);
    return kMouseEventHandled;
  }

  std::vector<std::string> events;
  std::function<void()> onDown;

 private:
  void record(const char* name, const CPoint& where) {
    events.push_back(std::string(name) + "@" + std::to_string(static_cast<int>(where.x)) + "," +
                     std::to_string(static_cast<int>(where.y)));
  }
  CMouseEventResult downResult;
  bool* destroyed;
};

// Fills its rectangle, grown by `spill` on every side, to show where the clip stops it.
class PaintView : public CView {
 public:
  PaintView(const CRect& size, CColor color, CCoord spill = 0) : CView(size), color(color), spill(spill) {}
  void draw(CDrawContext* context) override {
    CRect area = size;
    context->setFillColor(color);
    context->drawRect(area.extend(spill, spill), kDrawFilled);
    ++draws;
    setDirty(false);
  }
  int draws = 0;

 private:
  CColor color;
  CCoord spill;
};

}  // namespace kittest
