// Shared pieces of the control tests: a frame on the headless parent window whose editor records
// what the controls tell it, generated strips whose frames tell themselves apart, and reading back
// which part of which bitmap a control drew.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/controls/value_edit_host.h"
#include "platform/kit/headless_window.h"
#include "platform/kit/kit.h"

namespace controlstest {

// Unique for every frame index below 65536.
inline CColor frameColor(int k) {
  return {static_cast<std::uint8_t>(k & 0xff), static_cast<std::uint8_t>((k >> 8) & 0xff), 77, 255};
}

// Frame k of the strip, counted from the top, is filled with frameColor(k).
inline kit::Image strip(int width, int frameHeight, int frames) {
  kit::Image image(width, frameHeight * frames);
  for (int k = 0; k < frames; ++k) image.fillRect(0, k * frameHeight, width, (k + 1) * frameHeight, frameColor(k));
  return image;
}

// The editor side of the controls: frame editor (knob mode, edit gestures), listener and value
// entry host in one, as the product editor base is.
struct FakeEditor : VSTGUIEditorInterface, CControlListener, ValueEditHost {
  struct Change {
    std::int32_t tag;
    float value;
  };
  struct Applied {
    std::int32_t tag;
    std::string text;
    friend bool operator==(const Applied&, const Applied&) = default;
  };

  CFrame* getFrame() const override { return frame; }
  std::int32_t getKnobMode() const override { return knobMode; }
  void beginEdit(std::int32_t index) override { ++begins; }
  void endEdit(std::int32_t index) override { ++ends; }

  void valueChanged(CControl* control) override { changes.push_back({control->getTag(), control->getValue()}); }

  void openValueEdit(std::int32_t tag) override {
    opened.push_back(tag);
    if (onOpen) onOpen(tag);
  }
  void applyValueEdit(std::int32_t tag, const char* text) override {
    applied.push_back({tag, text});
    if (onApply) onApply(tag);
  }

  std::vector<float> values() const {
    std::vector<float> result;
    for (const auto& change : changes) result.push_back(change.value);
    return result;
  }

  CFrame* frame = nullptr;
  std::int32_t knobMode = kCircularMode;
  int begins = 0;
  int ends = 0;
  std::vector<Change> changes;
  std::vector<std::int32_t> opened;
  std::vector<Applied> applied;
  std::function<void(std::int32_t)> onOpen;
  std::function<void(std::int32_t)> onApply;
};

class ControlsTest : public ::testing::Test {
 protected:
  static constexpr CCoord kWidth = 450;
  static constexpr CCoord kHeight = 460;

  ControlsTest()
      : frame(owned(new CFrame(CRect(0, 0, kWidth, kHeight), kit::headlessParentWindow(), &editor))),
        window(kit::headlessWindowOf(frame.get())) {
    editor.frame = frame.get();
    frame->setBackgroundColor(kWhiteCColor);
    frame->setDrawLog(&log);
    frame->idle();
  }
  ~ControlsTest() override { frame->close(); }

  // The frame owns the view; the plain pointer stays valid while the frame does.
  template <class View>
  View* add(View* view) {
    frame->addView(view);
    return view;
  }

  // A registered bitmap, loaded the way the editors load theirs.
  SharedPointer<CBitmap> bitmap(std::int32_t id, kit::Image image) {
    resources.push_back(std::make_unique<kit::ScopedResource>(id, std::move(image)));
    return owned(new CBitmap(CResourceDescription(id)));
  }

  // Redraws view and answers the bitmap drawing it did.
  std::vector<kit::DrawRecord> redraw(CView* view) {
    view->invalid();
    return idleRecords(view);
  }
  // The frame's next idle, whatever it finds dirty; the bitmap drawing view did in it.
  std::vector<kit::DrawRecord> idleRecords(const CView* view) {
    log.clear();
    frame->idle();
    std::vector<kit::DrawRecord> bitmaps;
    for (const auto& record : log.of(view))
      if (record.kind == kit::DrawRecord::Kind::Bitmap) bitmaps.push_back(record);
    return bitmaps;
  }
  // The source point of the single bitmap view draws.
  CPoint drawnSource(CView* view) {
    const auto records = redraw(view);
    EXPECT_EQ(records.size(), 1u);
    return records.empty() ? CPoint(-1, -1) : records.front().source;
  }

  CColor pixel(int x, int y) const { return frame->getBackBuffer().pixel(x, y); }

  // Outlives the frame, whose views may still talk to it while the frame closes.
  FakeEditor editor;
  std::vector<std::unique_ptr<kit::ScopedResource>> resources;
  SharedPointer<CFrame> frame;
  kit::HeadlessWindow* window;
  kit::DrawLog log;
};

}  // namespace controlstest
