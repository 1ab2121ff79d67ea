/*
 * Paints each bitmap of the full edition's layout table from its id alone. Five fixed ids go
 * straight to their own painters. Knob and switch ids are recognised by lookup, and any other id
 * gets a blank image. Registration hands the whole table and this painter to the artwork set
 * registry under the Emberline2 set.
 */
#include "resources/emberline2_artwork.h"

#include "editor/emberline2_layout.h"
#include "resources/artwork_sets.h"
#include "resources/background_art.h"
#include "resources/knob_art.h"
#include "resources/meter_art.h"
#include "resources/readout_art.h"
#include "resources/switch_art.h"

namespace {

namespace b = emberline2::layout::bitmap;
namespace art = emberline2::artwork;
using emberline2::layout::BitmapSpec;

}  // namespace

kit::Image paintEmberline2Bitmap(const BitmapSpec& bitmap) {
  switch (bitmap.id) {
    case b::kMainBackground: return art::paintMainBackground(bitmap);
    case b::kSettingsBackground: return art::paintSettingsBackground(bitmap);
    case b::kMeterFace: return art::paintMeterFace(bitmap, false);
    case b::kMeterFaceWide: return art::paintMeterFace(bitmap, true);
    case b::kReadoutGlyphs: return art::paintReadoutGlyphs(bitmap);
    default: break;
  }
  // The knob lookup runs before the switch test, so an id that both recognise is painted as a
  // knob.
  if (art::knobStyle(bitmap.id)) return art::paintKnobBitmap(bitmap);
  if (art::isSwitchArt(bitmap.id)) return art::paintSwitchArt(bitmap);
  // A blank image of the bitmap's own size, so an unknown id still yields an image of the expected
  // dimensions.
  return kit::Image(bitmap.width, bitmap.height);
}

void registerEmberline2Artwork() {
  // An id this set holds keeps what it has: pixels painted for an earlier editor stay valid.
  art::registerArtworkSet(art::ArtworkSet::Emberline2, emberline2::layout::tables().bitmaps, paintEmberline2Bitmap);
}
