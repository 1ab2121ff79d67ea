/*
 * Paints the first edition's bitmaps. Only three are painted here: the main and settings
 * backgrounds from the first edition's own tables, and the Process button. Every other bitmap goes
 * to the full edition's painter. split() sorts the table once, so registration puts the three
 * under the first edition's set and the rest under the full edition's set.
 */
#include "resources/emberline1_artwork.h"

#include <algorithm>
#include <vector>

#include "resources/artwork_sets.h"
#include "resources/background_art.h"
#include "resources/emberline2_artwork.h"
#include "resources/knob_art.h"
#include "resources/switch_art.h"

namespace {

namespace layout = emberline::layout;
namespace b = layout::bitmap;
namespace art = emberline2::artwork;
using layout::BitmapSpec;

// Every bitmap not listed here falls into the shared list.
constexpr std::int32_t kOwnPictures[] = {b::kMainBackground, b::kSettingsBackground, b::kProcessButton};

bool ownPicture(const BitmapSpec& bitmap) {
  return std::find(std::begin(kOwnPictures), std::end(kOwnPictures), bitmap.id) != std::end(kOwnPictures);
}

// The bitmaps this edition paints itself, and those it shows as the full edition paints them: these
// are registered as the full edition's, so that switching between the two editions keeps them.
struct Split {
  std::vector<BitmapSpec> own;
  std::vector<BitmapSpec> shared;
};

const Split& split() {
  static const Split kSplit = [] {
    Split result;
    for (const BitmapSpec& bitmap : layout::tables().bitmaps)
      (ownPicture(bitmap) ? result.own : result.shared).push_back(bitmap);
    return result;
  }();
  return kSplit;
}

}  // namespace

kit::Image paintEmberline1Bitmap(const BitmapSpec& bitmap) {
  switch (bitmap.id) {
    case b::kMainBackground:
      return art::paintMainBackground(
          bitmap, {layout::tables().mainPage, layout::tables().presetStrip, layout::kPresetStripBand, art::knobStyle});
    case b::kSettingsBackground:
      return art::paintSettingsBackground(bitmap, layout::tables().settingsPage, art::knobStyle);
    // Uses the same button art as the reduced edition's Process button.
    case b::kProcessButton: return art::paintButtonBitmap(bitmap, {false, art::Icon::Power, "", "", false});
    default: return paintEmberline2Bitmap(bitmap);
  }
}

void registerEmberline1Artwork() {
  // The shared bitmaps are registered with the full edition's painter, matching the default case
  // of paintEmberline1Bitmap.
  art::registerArtworkSet(art::ArtworkSet::Emberline, split().own, paintEmberline1Bitmap);
  art::registerArtworkSet(art::ArtworkSet::Emberline2, split().shared, paintEmberline2Bitmap);
}

void forceRegisterEmberline1Artwork() {
  art::forceRegisterArtworkSet(art::ArtworkSet::Emberline, split().own, paintEmberline1Bitmap);
  art::forceRegisterArtworkSet(art::ArtworkSet::Emberline2, split().shared, paintEmberline2Bitmap);
}
