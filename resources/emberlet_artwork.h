// The reduced edition's bitmaps, painted in code: its own backgrounds, knobs, buttons, needle-meter
// scales, covers and LED, and the full edition's readout glyphs and preset-strip buttons.
#pragma once

#include "editor/emberlet_layout.h"
#include "platform/kit/image.h"

// Registers a painter for every bitmap of the reduced edition whose number is free or held by another
// edition's set (resources/artwork_sets.h): the reduced edition shares numbers such as 19100, 19002
// and 19009 with the others for different pictures. Numbers this set holds keep their pixels. The
// editor calls it when it opens. Pictures it shares with the full edition are registered as the
// full edition's, so switching between editions keeps them.
void registerEmberletArtwork();

// The same for every bitmap, whoever holds its number: for a process that must be sure to show this
// edition's pictures after someone else registered pictures of their own under its numbers.
void forceRegisterEmberletArtwork();

// One bitmap of the reduced edition's table, painted now.
kit::Image paintEmberletBitmap(const emberlet::layout::BitmapSpec& bitmap);
