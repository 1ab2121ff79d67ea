/*
 * Paints the reduced edition's bitmaps and sorts them for registration. paintEmberletBitmap
 * dispatches by bitmap number. The two backgrounds, the meters switch and the LED come first, then
 * the needle meters' scales and covers, the knob table and the button table. Pictures shared with
 * the full edition go to paintEmberline2Bitmap. split() divides the bitmap table once into own and
 * shared lists, which the two registration functions hand to different artwork sets.
 */
#include "resources/emberlet_artwork.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "resources/artwork_sets.h"
#include "resources/background_art.h"
#include "resources/emberline2_artwork.h"
#include "resources/knob_art.h"
#include "resources/needle_meter_art.h"
#include "resources/readout_art.h"
#include "resources/switch_art.h"

namespace {

namespace layout = emberlet::layout;
namespace b = layout::bitmap;
namespace art = emberline2::artwork;
using art::Icon;
using art::KnobStyle;
using layout::BitmapSpec;
using layout::ControlSpec;

// skirt and cap radius, value arc radius and width, bipolar, knurls, scale dot radius, dot size, dot
// steps. The dots fall on frames: 41 frames show every fourth, 49 frames every fourth or second.
constexpr KnobStyle kPercentKnob{18.0, 12.5, 22.5, 2.8, false, 30, 26.0, 0.85, 10};
constexpr KnobStyle kGainKnob{18.0, 12.5, 22.5, 2.8, true, 30, 26.0, 0.85, 12};
constexpr KnobStyle kReleaseKnob{18.0, 12.5, 22.5, 2.8, false, 30, 26.0, 0.85, 12};
constexpr KnobStyle kDriveKnob{33.0, 24.0, 41.0, 3.6, true, 52, 47.0, 1.1, 24};
constexpr KnobStyle kSettingsKnob{12.5, 8.5, 0.0, 0.0, false, 22, 15.6, 0.7, 10};

// The styles are namespace-scope constexpr objects, so the references and the pointers knobStyle
// returns stay valid.
struct KnobEntry {
  std::int32_t id;
  const KnobStyle& style;
};
constexpr KnobEntry kKnobs[] = {
    {b::kKneeKnob, kPercentKnob},     {b::kSpeedKnob, kPercentKnob},     {b::kDriveKnob, kDriveKnob},
    {b::kHighAdjustKnob, kGainKnob},  {b::kLowAdjustKnob, kGainKnob},    {b::kOutputKnob, kGainKnob},
    {b::kReleaseKnob, kReleaseKnob},  {b::kSettingsKnob, kSettingsKnob},
};

// Returns nullptr for any number not in kKnobs, which lets paintEmberletBitmap fall through. It is
// also passed to the background painters as the knob-style lookup for scale dots.
const KnobStyle* knobStyle(std::int32_t id) noexcept {
  for (const KnobEntry& entry : kKnobs)
    if (entry.id == id) return &entry.style;
  return nullptr;
}

struct ButtonEntry {
  std::int32_t id;
  art::ButtonArt art;
};
// Numbers listed here get paintButtonBitmap. The two strings are the label pair the button art
// prints.
constexpr ButtonEntry kButtons[] = {
    {b::kProcessButton, {false, Icon::Power, "", "", false}},
    {b::kStereoMonoButton, {false, Icon::None, "MONO", "STEREO", false}},
    {b::kLinkButton, {false, Icon::Link, "", "", false}},
    {b::kMeterScaleButton, {false, Icon::None, "VU", "PPM", true}},
};

struct MeterChannel {
  std::string_view field;
  std::string_view name;
};
constexpr MeterChannel kChannels[] = {{"meterLeft", "LEFT"}, {"meterRight", "RIGHT"}};

// A meter whose field is not listed gets an empty name on its cover.
std::string_view channelOf(const layout::NeedleMeterSpec& meter) noexcept {
  for (const MeterChannel& channel : kChannels)
    if (channel.field == meter.field) return channel.name;
  return {};
}

// The main page as its background shows it: the needle meters sit in bezels, as the full edition's
// meters do.
std::vector<ControlSpec> mainPageWithMeters() {
  const auto page = layout::tables().mainPage;
  // The meters are inserted as MovieMeter controls at index kNeedleMetersAt, which must not exceed
  // the page's size, so the page order is kept. Example: with kNeedleMetersAt=3 and two meters,
  // controls 0–2 come first, the meters take 3–4, and the rest follow.
  const auto split = page.begin() + static_cast<std::ptrdiff_t>(layout::kNeedleMetersAt);
  std::vector<ControlSpec> controls(page.begin(), split);
  for (const layout::NeedleMeterSpec& meter : layout::tables().needleMeters)
    controls.push_back({.field = meter.field,
                        .kind = layout::ControlClass::MovieMeter,
                        .tag = meter.tag,
                        .rect = meter.rect,
                        .labels = meter.labels});
  controls.insert(controls.end(), split, page.end());
  return controls;
}

kit::Image paintMainBackground(const BitmapSpec& bitmap) {
  // MainPageArt holds a span into this vector, which lives until paintMainBackground returns.
  const std::vector<ControlSpec> page = mainPageWithMeters();
  return art::paintMainBackground(bitmap, {page, layout::tables().presetStrip, layout::kPresetStripBand, knobStyle});
}

// The readout's glyphs and the preset strip's buttons are the full edition's pictures.
bool sharedWithTheFullEdition(std::int32_t id) {
  if (id == b::kReadoutGlyphs) return true;
  const auto strip = layout::tables().presetStrip;
  // A bitmap is also shared when any preset-strip control names it, except the main background.
  return id != b::kMainBackground &&
         std::any_of(strip.begin(), strip.end(), [id](const ControlSpec& control) { return control.bitmap == id; });
}

struct Split {
  std::vector<BitmapSpec> own;
  std::vector<BitmapSpec> shared;
};

const Split& split() {
  // Built on first call and kept. Each bitmap lands in exactly one list.
  static const Split kSplit = [] {
    Split result;
    for (const BitmapSpec& bitmap : layout::tables().bitmaps)
      (sharedWithTheFullEdition(bitmap.id) ? result.shared : result.own).push_back(bitmap);
    return result;
  }();
  return kSplit;
}

}  // namespace

// Checks run in order, and the first match wins. A number matching nothing gets an unpainted image
// of the bitmap's size.
kit::Image paintEmberletBitmap(const BitmapSpec& bitmap) {
  switch (bitmap.id) {
    case b::kMainBackground: return paintMainBackground(bitmap);
    case b::kSettingsBackground: return art::paintSettingsBackground(bitmap, layout::tables().settingsPage, knobStyle);
    case b::kMetersSwitch: return art::paintMetersSwitchBitmap(bitmap);
    case b::kOverLed: return emberlet::artwork::paintOverLedRows(bitmap);
    default: break;
  }
  for (const layout::NeedleMeterSpec& meter : layout::tables().needleMeters) {
    if (meter.scaleBitmap == bitmap.id) return emberlet::artwork::paintNeedleScale(bitmap, meter);
    if (meter.coverBitmap == bitmap.id) return emberlet::artwork::paintNeedleCover(bitmap, meter, channelOf(meter));
  }
  if (const KnobStyle* style = knobStyle(bitmap.id)) return art::paintKnobBitmap(bitmap, *style);
  for (const ButtonEntry& button : kButtons)
    if (button.id == bitmap.id) return art::paintButtonBitmap(bitmap, button.art);
  if (sharedWithTheFullEdition(bitmap.id)) return paintEmberline2Bitmap(bitmap);
  return kit::Image(bitmap.width, bitmap.height);
}

void registerEmberletArtwork() {
  // Shared bitmaps are registered under the full edition's set with its painter.
  art::registerArtworkSet(art::ArtworkSet::Emberlet, split().own, paintEmberletBitmap);
  art::registerArtworkSet(art::ArtworkSet::Emberline2, split().shared, paintEmberline2Bitmap);
}

void forceRegisterEmberletArtwork() {
  art::forceRegisterArtworkSet(art::ArtworkSet::Emberlet, split().own, paintEmberletBitmap);
  art::forceRegisterArtworkSet(art::ArtworkSet::Emberline2, split().shared, paintEmberline2Bitmap);
}
