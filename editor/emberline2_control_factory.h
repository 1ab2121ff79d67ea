// Turns the rows of the editions' layout tables into kit views: one small maker per control class,
// so the pages are built by a loop over the tables and never from retyped coordinates.
#pragma once

#include <cstdint>
#include <map>

#include "editor/controls/text.h"
#include "editor/controls/value_edit_host.h"
#include "editor/emberlet_layout.h"
#include "editor/emberline2_layout.h"
#include "platform/kit/kit.h"

namespace emberline2 {

// The bitmaps the pages are built from, each loaded once. The controls take references of their
// own, so the set may go as soon as the pages are built.
class BitmapSet {
 public:
  // Null for layout::kNoBitmap; an id without a resource gives an unloaded bitmap that draws nothing.
  CBitmap* get(std::int32_t id);

 private:
  std::map<std::int32_t, SharedPointer<CBitmap>> loaded;
};

struct ControlContext {
  CControlListener* listener;
  ValueEditHost* valueEdit;
  BitmapSet& bitmaps;
  // The face and curve the meters start with.
  std::int32_t meterScaleFlag = 0;
};

// The view a row describes, set up but without its initial value (the effect supplies that).
SharedPointer<CView> makeControl(const layout::ControlSpec& spec, ControlContext& context);

// A needle meter that carries its own over LED, at its resting level and LED state.
SharedPointer<CView> makeNeedleMeter(const emberlet::layout::NeedleMeterSpec& spec, ControlContext& context);

// The numeric entry field, created with the editor and shown only while an entry is open.
SharedPointer<CMyTextEdit> makeValueEntry(const layout::ControlSpec& spec, ControlContext& context);

// Film-strip frames stacked in a bitmap: its height divided among them, any rest left unused.
std::int32_t stackedFrameHeight(const CBitmap* bitmap, std::int32_t frames) noexcept;

}  // namespace emberline2
