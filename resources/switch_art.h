// Buttons, switches, the over LED and the preset strip's buttons. Every one sits in its own dark
// well, so it reads the same on any part of the panel; its corners stay transparent.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor/emberline2_layout.h"
#include "platform/kit/image.h"

namespace emberline2::artwork {

enum class Icon : std::uint8_t { None, Power, Link, Wave, SaveFile, LoadFile, StoreMemo, RecallMemo };

// A two-state button: frame 0 off, frame 1 on.
struct ButtonArt {
  bool round;
  Icon icon;
  std::string_view offLegend;
  std::string_view onLegend;
  bool legendOnly;  // both frames are states of equal rank: no light
};

kit::Image paintButtonBitmap(const layout::BitmapSpec& bitmap, const ButtonArt& art);
// Three positions, one frame each, named PRE, GR and POST.
kit::Image paintMetersSwitchBitmap(const layout::BitmapSpec& bitmap);

// True for the ids this file paints.
bool isSwitchArt(std::int32_t bitmapId) noexcept;
// The frames of one of those bitmaps; an empty image for another id.
kit::Image paintSwitchArt(const layout::BitmapSpec& bitmap);

}  // namespace emberline2::artwork
