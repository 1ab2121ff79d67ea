// Buttons, switches, the over LED and the preset strip's buttons. Every one sits in its own dark
// well, so it reads the same on any part of the panel; its corners stay transparent.
#pragma once

#include <cstdint>

#include "editor/emberline2_layout.h"
#include "platform/kit/image.h"

namespace emberline2::artwork {

// True for the ids this file paints.
bool isSwitchArt(std::int32_t bitmapId) noexcept;
// The frames of one of those bitmaps; an empty image for another id.
kit::Image paintSwitchArt(const layout::BitmapSpec& bitmap);

}  // namespace emberline2::artwork
