// Registration of an edition's painted bitmaps with the kit's resource registry.
//
// Each edition's editor registers its set when it opens. The editions use some numbers for different
// pictures (the first and the reduced edition both have a 19100, of different sizes; the reduced
// edition's 19009 is a knob of another shape), and a process that opens editors of two editions
// (a test, a preview tool) shares one registry. So a set takes over the numbers another edition's set
// holds, keeps the numbers its own set holds together with the pixels already painted for them, and
// leaves alone a picture that was registered some other way. Registration may come from any thread;
// two editions' editors opened at once in such a process may show each other's picture under a
// number both use (a plug-in library holds one edition, so never does).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "editor/emberline2_layout.h"
#include "platform/kit/image.h"

namespace emberline2::artwork {

enum class ArtworkSet : std::uint8_t { Emberline2, Emberline, Emberlet };

using BitmapPainter = kit::Image (*)(const layout::BitmapSpec& bitmap);

// Painters for every bitmap of `bitmaps` that is free or held by another edition's set. The specs
// must outlive the registration (the editions' tables are static).
void registerArtworkSet(ArtworkSet set, std::span<const layout::BitmapSpec> bitmaps, BitmapPainter paint);

// Painters for every bitmap of `bitmaps`, whoever holds the number: pictures registered some other
// way and pixels painted before are dropped, and everything is painted anew on first use.
void forceRegisterArtworkSet(ArtworkSet set, std::span<const layout::BitmapSpec> bitmaps, BitmapPainter paint);

// The set whose painter a number holds; none for a free number or a picture registered some other
// way, also after a set had it.
std::optional<ArtworkSet> artworkSetOf(std::int32_t id);

}  // namespace emberline2::artwork
