// The first edition's bitmaps. Its editor is the full edition's with its own main background
// (19100, printed from the first edition's tables) and Process button (19114); its settings
// background keeps the full edition's number and size but carries the first edition's name. The
// rest are the full edition's pictures.
#pragma once

#include "editor/emberline1_layout.h"
#include "platform/kit/image.h"

// Registers a painter for every bitmap of the first edition whose number is free or held by another
// edition's set (resources/artwork_sets.h); numbers this set holds keep their pixels. The editor
// calls it when it opens. The full edition's pictures are registered as the full edition's, so
// switching between the two editions repaints only the three of this edition's own.
void registerEmberline1Artwork();

// The same for every bitmap, whoever holds its number: for a process that must be sure to show this
// edition's pictures after someone else registered pictures of their own under its numbers.
void forceRegisterEmberline1Artwork();

// One bitmap of the first edition's table, painted now.
kit::Image paintEmberline1Bitmap(const emberline::layout::BitmapSpec& bitmap);
