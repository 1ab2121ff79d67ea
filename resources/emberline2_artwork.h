// The full edition's bitmaps, painted in code: registering puts a painter for every bitmap id the
// editor uses into the kit's resource registry, which paints each one on first use and keeps it.
#pragma once

#include "editor/emberline2_layout.h"
#include "platform/kit/image.h"

// Registers the ids that are not registered yet, so calling it again changes nothing and keeps the
// pixels already painted. Ids that another edition's set holds are taken over (resources/artwork_sets.h).
void registerEmberline2Artwork();

// One bitmap of the full edition's table, painted now.
kit::Image paintEmberline2Bitmap(const emberline2::layout::BitmapSpec& bitmap);
