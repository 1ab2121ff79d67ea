/*
 * Builds kit views from the rows of the layout tables. makeControl asks makerOf for the maker that
 * belongs to the row's control class and calls it with the row and a ControlContext, which carries
 * the listener, the value-edit host, the shared BitmapSet and the meter scale flag. Each maker
 * passes the row's rectangle, tag, frame data and bitmaps to one kit constructor, then applies
 * knob settings or a text look where that class takes them. BitmapSet loads each resource id once,
 * so every control that names the same id shares one bitmap. The needle meter and the value entry
 * field have their own entry points outside makeControl.
 */
#include "editor/emberline2_control_factory.h"

#include "editor/controls/buttons.h"
#include "editor/controls/knobs.h"
#include "editor/controls/meters.h"
#include "editor/controls/old_vu_meter.h"
#include "effect/value_text.h"

namespace emberline2 {

namespace {

using layout::ControlClass;
using layout::ControlSpec;

// Every bitmap control made here draws its frames from the bitmap's top-left corner, so the kit's
// offset point is zero throughout.
constexpr CPoint kNoOffset{0, 0};

// VerySmall, and any value outside the enum, falls out of the switch to the very small font.
CFontRef fontOf(layout::FontSize size) noexcept {
  switch (size) {
    case layout::FontSize::Small: return kNormalFontSmall;
    case layout::FontSize::Normal: return kNormalFont;
    case layout::FontSize::VerySmall: break;
  }
  return kNormalFontVerySmall;
}

// Center, and any unlisted value, falls out of the switch to centred text.
CHoriTxtAlign alignOf(layout::Align align) noexcept {
  switch (align) {
    case layout::Align::Left: return kLeftText;
    case layout::Align::Right: return kRightText;
    case layout::Align::Center: break;
  }
  return kCenterText;
}

// Converter::None gives nullptr, which applyTextLook takes as "keep the display's own conversion".
CParamDisplayValueToStringProc converterOf(layout::Converter converter) noexcept {
  switch (converter) {
    case layout::Converter::Percent: return percentStringConvert;
    case layout::Converter::Decibel: return dBStringConvert;
    case layout::Converter::DecibelFS: return dBFSStringConvert;
    case layout::Converter::Integer: return intStringConvert;
    case layout::Converter::Multiplier: return multiplierStringConvert;
    case layout::Converter::Samples: return samplesStringConvert;
    case layout::Converter::Milliseconds: return msStringConvert;
    case layout::Converter::None: break;
  }
  return nullptr;
}

// Back displays and the value entry field both use this, so they read font, colours and alignment
// from the same TextLook fields of their row.
void applyTextLook(CParamDisplay& display, const ControlSpec& spec) {
  const layout::TextLook& look = spec.text;
  display.setFont(fontOf(look.font));
  display.setFontColor(look.fontColor);
  display.setBackColor(look.backColor);
  display.setFrameColor(look.frameColor);
  display.setHoriAlign(alignOf(look.align));
  // The display draws the part of the page picture it covers, so it looks printed on the page.
  if (look.backgroundUnderneath) display.setBackOffset(spec.rect.getTopLeft());
  // With Converter::None nothing is set, and the display keeps the conversion it was built with.
  if (const auto convert = converterOf(spec.converter)) display.setStringConvert(convert);
}

// Both values are optional in the row. An empty one leaves the kit's default value or wheel step
// as it is; the settings knobs are given no wheel increment, so they keep the kit's step.
void applyKnobSettings(CControl& knob, const ControlSpec& spec) {
  if (spec.defaultValue) knob.setDefaultValue(*spec.defaultValue);
  if (spec.wheelIncrement) knob.setWheelInc(*spec.wheelIncrement);
}

// The bitmap is the page picture that the display lies on; the text look then decides whether the
// display draws that picture under its text.
SharedPointer<CView> makeBackDisplay(const ControlSpec& spec, ControlContext& context) {
  auto display = owned(new CBackDisplay(spec.rect, context.bitmaps.get(spec.bitmap), 0));
  applyTextLook(*display, spec);
  return display;
}

SharedPointer<CView> makeLabel(const ControlSpec& spec, ControlContext&) {
  // The caption is a literal of the layout table, so it outlives the label and ends in a terminator.
  return owned<CView>(new CLabel2(spec.rect, spec.caption.data()));
}

// On/off buttons and the channel selector take their frames from the bitmap itself and send clicks
// under the row's tag to the listener.
SharedPointer<CView> makeOnOffButton(const ControlSpec& spec, ControlContext& context) {
  return owned<CView>(new CMyOnOffButton(spec.rect, context.listener, spec.tag, context.bitmaps.get(spec.bitmap)));
}

SharedPointer<CView> makeChannelSelector(const ControlSpec& spec, ControlContext& context) {
  return owned<CView>(new CMyLRUDButton(spec.rect, context.listener, spec.tag, context.bitmaps.get(spec.bitmap)));
}

// Both switch makers take the same arguments and differ only in the class they build. Frame height
// and positions come straight from the row: the knob mode switch, for example, has 2 frames of 29
// pixels and 2 positions.
SharedPointer<CView> makeProductSwitch(const ControlSpec& spec, ControlContext& context) {
  return owned<CView>(new CMyVerticalSwitch(spec.rect, context.listener, spec.tag, spec.frames, spec.frameHeight,
                                            spec.positions, context.bitmaps.get(spec.bitmap), kNoOffset));
}

SharedPointer<CView> makeKitSwitch(const ControlSpec& spec, ControlContext& context) {
  return owned<CView>(new CVerticalSwitch(spec.rect, context.listener, spec.tag, spec.frames, spec.frameHeight,
                                          spec.positions, context.bitmaps.get(spec.bitmap), kNoOffset));
}

// The frame height is taken from the loaded bitmap, not from the row. The settings knob strip
// holds 51 frames of 30 pixels, so it is 1530 pixels high, and 1530 / 51 = 30.
SharedPointer<CView> makeKitKnob(const ControlSpec& spec, ControlContext& context) {
  CBitmap* strip = context.bitmaps.get(spec.bitmap);
  auto knob = owned(new CAnimKnob(spec.rect, context.listener, spec.tag, spec.frames,
                                  stackedFrameHeight(strip, spec.frames), strip, kNoOffset));
  applyKnobSettings(*knob, spec);
  return knob;
}

// Works like makeKitKnob, except that the kit knob class also receives context.valueEdit.
SharedPointer<CView> makeStripKnob(const ControlSpec& spec, ControlContext& context) {
  CBitmap* strip = context.bitmaps.get(spec.bitmap);
  auto knob = owned(new CAnimKnob2(spec.rect, context.valueEdit, context.listener, spec.tag, spec.frames,
                                   stackedFrameHeight(strip, spec.frames), strip, kNoOffset));
  applyKnobSettings(*knob, spec);
  return knob;
}

// The frames lie in a grid, so their width and height come from the row rather than from
// stackedFrameHeight. The drive knob's frames are 113 by 93 pixels, inside a bitmap of 1243 by
// 930.
SharedPointer<CView> makeGridKnob(const ControlSpec& spec, ControlContext& context) {
  auto knob = owned(new CAnimKnob3(spec.rect, context.valueEdit, context.listener, spec.tag, spec.frames,
                                   spec.frameWidth, spec.frameHeight, context.bitmaps.get(spec.bitmap), kNoOffset));
  applyKnobSettings(*knob, spec);
  return knob;
}

// The frame height comes from the first face. The second face is passed as well, and the context's
// scale flag chooses the face the meter starts with. The range is the row's; the main page meters
// have a maximum of 1.44.
SharedPointer<CView> makeMeter(const ControlSpec& spec, ControlContext& context) {
  CBitmap* face = context.bitmaps.get(spec.bitmap);
  auto meter = owned(new CMovieMeter(spec.rect, context.listener, spec.tag, spec.frames,
                                     stackedFrameHeight(face, spec.frames), face,
                                     context.bitmaps.get(spec.secondBitmap), kNoOffset, context.meterScaleFlag));
  meter->setMin(spec.minimum);
  meter->setMax(spec.maximum);
  return meter;
}

// Unlike the knobs, the LED takes its frame height from the row: 21 pixels for the six frames of
// each over LED.
SharedPointer<CView> makeLed(const ControlSpec& spec, ControlContext& context) {
  return owned<CView>(new CMovieLED(spec.rect, context.listener, spec.tag, spec.frames, spec.frameHeight,
                                    context.bitmaps.get(spec.bitmap), kNoOffset));
}

// The row's initialValue and readoutMode are handed on unchanged. frameWidth and frameHeight give
// the size of one glyph cell in the glyph bitmap.
SharedPointer<CView> makeReadout(const ControlSpec& spec, ControlContext& context) {
  // The first glyph cell sits at the control's corner; the main page lies at the frame's origin, so
  // page and frame coordinates agree.
  return owned<CView>(new CCounter(spec.rect, context.listener, spec.tag, spec.initialValue, spec.readoutMode,
                                   static_cast<std::int32_t>(spec.rect.left), static_cast<std::int32_t>(spec.rect.top),
                                   spec.frameWidth, spec.frameHeight, context.bitmaps.get(spec.bitmap)));
}

// Takes neither a bitmap nor a frame count; only the rectangle, the listener and the tag are used.
SharedPointer<CView> makePageSwitch(const ControlSpec& spec, ControlContext& context) {
  return owned<CView>(new CViewContainerSwitch(spec.rect, context.listener, spec.tag));
}

// The latency area row uses this: its rectangle {120, 426, 220, 440} covers both latency displays
// and catches clicks under tag 56.
SharedPointer<CView> makeClickArea(const ControlSpec& spec, ControlContext& context) {
  return owned<CView>(new CClickRect(spec.rect, context.listener, spec.tag));
}

using Maker = SharedPointer<CView> (*)(const ControlSpec&, ControlContext&);

// Classes with no maker here fall out of the switch to nullptr, so makeControl returns a null view
// for them instead of a half-built control. Callers must skip the null result.
Maker makerOf(ControlClass kind) noexcept {
  switch (kind) {
    case ControlClass::BackDisplay: return makeBackDisplay;
    case ControlClass::ClickRect: return makeClickArea;
    case ControlClass::MyOnOffButton: return makeOnOffButton;
    case ControlClass::MyLRUDButton: return makeChannelSelector;
    case ControlClass::MyVerticalSwitch: return makeProductSwitch;
    case ControlClass::VerticalSwitch: return makeKitSwitch;
    case ControlClass::AnimKnob: return makeKitKnob;
    case ControlClass::AnimKnob2: return makeStripKnob;
    case ControlClass::AnimKnob3: return makeGridKnob;
    case ControlClass::MovieMeter: return makeMeter;
    case ControlClass::MovieLED: return makeLed;
    case ControlClass::Counter: return makeReadout;
    case ControlClass::ViewContainerSwitch: return makePageSwitch;
    case ControlClass::Label2: return makeLabel;
    // The entry field and the strip's controls are made by their owners.
    case ControlClass::MyTextEdit:
    case ControlClass::TextEdit:
    case ControlClass::OptionMenu:
    case ControlClass::PresetRockerSwitch:
    case ControlClass::SaveLoadButton:
    case ControlClass::PresetKickButton: break;
  }
  return nullptr;
}

}  // namespace

// try_emplace adds an empty slot only on the first request for an id, and only then is the bitmap
// created. Later requests, such as those from the four knobs that share the gain knob strip, get
// the same object. kNoBitmap is turned away before the map, so it never takes a slot.
CBitmap* BitmapSet::get(std::int32_t id) {
  if (id == layout::kNoBitmap) return nullptr;
  auto [entry, added] = loaded.try_emplace(id);
  if (added) entry->second = owned(new CBitmap(CResourceDescription(id)));
  return entry->second.get();
}

// Integer division drops any rest: a height of 1000 with 3 frames gives 333. A null bitmap or a
// frame count of zero or less gives 0 and avoids dividing by zero.
std::int32_t stackedFrameHeight(const CBitmap* bitmap, std::int32_t frames) noexcept {
  if (bitmap == nullptr || frames <= 0) return 0;
  return static_cast<std::int32_t>(bitmap->getHeight()) / frames;
}

SharedPointer<CView> makeControl(const ControlSpec& spec, ControlContext& context) {
  const Maker make = makerOf(spec.kind);
  return make ? make(spec, context) : nullptr;
}

// The range is set first and the resting level last, so the level is applied with the spec's own
// minimum and maximum already in place.
SharedPointer<CView> makeNeedleMeter(const emberlet::layout::NeedleMeterSpec& spec, ControlContext& context) {
  auto meter = owned(new COldVuMeter(spec.rect, context.listener, spec.tag, context.bitmaps.get(spec.scaleBitmap),
                                     context.bitmaps.get(spec.coverBitmap), spec.ledPosition, spec.coverPosition.x,
                                     spec.coverPosition.y, context.bitmaps.get(spec.ledBitmap), spec.pivot.x,
                                     spec.pivot.y, spec.innerRadius, spec.outerRadius));
  meter->setMin(spec.minimum);
  meter->setMax(spec.maximum);
  meter->setDefaultValue(spec.defaultValue);
  meter->setOverState(spec.initialOverState);
  meter->setValue(spec.initialLevel);
  return meter;
}

// The field starts with empty text. With kEntryLook it draws dark text on a light face; because
// backgroundUnderneath is false, no back offset is set.
SharedPointer<CMyTextEdit> makeValueEntry(const ControlSpec& spec, ControlContext& context) {
  auto field = owned(new CMyTextEdit(spec.rect, context.valueEdit, context.listener, spec.tag, "",
                                     context.bitmaps.get(spec.bitmap), 0));
  applyTextLook(*field, spec);
  return field;
}

}  // namespace emberline2
