// Row builders for the kinds of control that every edition lays out alike; an edition's table
// passes in only what its pictures and numbers make different.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "editor/layout_types.h"

namespace editor::layout {

// The latency displays print dark text on a light window.
inline constexpr TextLook kLatencyLook{FontSize::VerySmall, {40, 40, 40, 255}, kTransparentCColor,
                                       kTransparentCColor,  Align::Center,     true};
inline constexpr TextLook kVersionLook{FontSize::VerySmall, kBlackCColor, kTransparentCColor,
                                       kTransparentCColor,  Align::Left,  false};

// A film strip of frames stacked from the top, each as wide as the strip.
constexpr BitmapSpec stackedBitmap(std::int32_t id, std::string_view name, std::int32_t width, std::int32_t frames,
                                   std::int32_t frameHeight) {
  return {id, name, width, frames * frameHeight, FrameLayout::Stacked, frames, width, frameHeight};
}

// A two-frame button on its own parameter.
constexpr ControlSpec onOffButton(std::string_view field, std::int32_t tag, CRect rect, std::int32_t bitmapId,
                                  std::span<const Label> labels) {
  return {.field = field,
          .kind = ControlClass::MyOnOffButton,
          .tag = tag,
          .parameter = tag,
          .rect = rect,
          .bitmap = bitmapId,
          .frames = 2,
          .frameHeight = static_cast<std::int32_t>(rect.getHeight()),
          .initial = Initial::Parameter,
          .labels = labels};
}

// A knob on its own parameter whose frames are as high as its rectangle.
constexpr ControlSpec filmKnob(std::string_view field, ControlClass kind, std::int32_t tag, CRect rect,
                               std::int32_t bitmapId, std::int32_t frames, float defaultValue,
                               std::optional<float> wheelIncrement, std::span<const Label> labels) {
  return {.field = field,
          .kind = kind,
          .tag = tag,
          .parameter = tag,
          .rect = rect,
          .bitmap = bitmapId,
          .frames = frames,
          .frameHeight = static_cast<std::int32_t>(rect.getHeight()),
          .defaultValue = defaultValue,
          .wheelIncrement = wheelIncrement,
          .initial = Initial::Parameter,
          .labels = labels};
}

// A value printed as text over `background` (kNoBitmap: straight onto the page).
constexpr ControlSpec backDisplay(std::string_view field, std::int32_t parameter, CRect rect, std::int32_t background,
                                  Initial initial, Converter converter, TextLook look,
                                  std::span<const Label> labels = {}) {
  return {.field = field,
          .kind = ControlClass::BackDisplay,
          .parameter = parameter,
          .rect = rect,
          .bitmap = background,
          .initial = initial,
          .converter = converter,
          .text = look,
          .labels = labels};
}

// The six-glyph readout, showing 15.32 in mode 1 until the effect says otherwise.
constexpr ControlSpec readout(std::int32_t tag, CRect rect, std::int32_t glyphs) {
  return {.field = "readout",
          .kind = ControlClass::Counter,
          .tag = tag,
          .rect = rect,
          .bitmap = glyphs,
          .frames = 18,
          .frameWidth = 9,
          .frameHeight = 17,
          .initial = Initial::Fixed,
          .initialValue = 15.32f,
          .readoutMode = 1};
}

// The meters' three-position source switch.
constexpr ControlSpec metersSwitch(std::int32_t tag, CRect rect, std::int32_t bitmapId, std::span<const Label> labels) {
  return {.field = "metersSwitch",
          .kind = ControlClass::MyVerticalSwitch,
          .tag = tag,
          .parameter = tag,
          .rect = rect,
          .bitmap = bitmapId,
          .frames = 3,
          .frameHeight = static_cast<std::int32_t>(rect.getHeight()),
          .positions = 3,
          .initial = Initial::Parameter,
          .labels = labels};
}

// An invisible area that swaps the pages when clicked.
constexpr ControlSpec pageSwitch(std::string_view field, std::int32_t tag, CRect rect, std::span<const Label> labels) {
  return {.field = field, .kind = ControlClass::ViewContainerSwitch, .tag = tag, .rect = rect, .labels = labels};
}

constexpr ControlSpec versionLabel(CRect rect, std::string_view version) {
  return {
      .field = "versionLabel", .kind = ControlClass::Label2, .rect = rect, .text = kVersionLook, .caption = version};
}

}  // namespace editor::layout
