/*
 * Implements the two MeterPair kinds and the lookup of views by field name. makeMeterPair picks
 * the kind. attach finds both channels' views with dynamic_cast, so a view that is missing or of
 * another class leaves a null slot, and every later call skips null slots. forget nulls those
 * pointers so none is used after the views are gone.
 */
#include "editor/meter_pairs.h"

#include <algorithm>

#include "editor/controls/old_vu_meter.h"

namespace editor {

namespace {

// Slot 0 is the left view and slot 1 the right, the same order as the level and over arrays passed
// to show.
template <class View>
std::array<View*, 2> findPair(std::span<const NamedView> views, std::string_view left, std::string_view right) {
  return {dynamic_cast<View*>(findView(views, left)), dynamic_cast<View*>(findView(views, right))};
}

// Clamps to 0..1: 1.4 gives 1, -0.2 gives 0, and 0.5 stays 0.5.
float storable(float value) noexcept {
  // NaN stores as 0 too.
  return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

class MovieMeterPair final : public MeterPair {
 public:
  void attach(std::span<const NamedView> views) override {
    meters = findPair<CMovieMeter>(views, "meterLeft", "meterRight");
    leds = findPair<CMovieLED>(views, "ledLeft", "ledRight");
  }
  void forget() noexcept override {
    meters.fill(nullptr);
    leds.fill(nullptr);
  }

  // Film meters and LEDs are separate controls, so channel c sets its meter to levels[c] and its
  // LED to overs[c], each on its own.
  void show(const std::array<float, 2>& levels, const std::array<float, 2>& overs) override {
    for (std::size_t c = 0; c < 2; ++c) {
      if (meters[c]) meters[c]->setValue(levels[c]);
      // The LED redraws because the value differs from the level it holds.
      if (leds[c]) leds[c]->setValue(overs[c]);
    }
  }
  // Meters take the given level and every LED drops to 0.
  void rest(float level) override {
    for (CMovieMeter* meter : meters)
      if (meter) meter->setValue(level);
    for (CMovieLED* led : leds)
      if (led) led->setValue(0.0f);
  }
  void clearOverIndicators() override {
    for (CMovieLED* led : leds)
      if (led) led->reset();
  }
  void setScaleFlag(std::int32_t flag) override {
    for (CMovieMeter* meter : meters)
      if (meter) meter->setScaleFlag(flag);
  }
  // The click swapped the meter's face; its value is the new scale.
  float acknowledgeClick(const CControl& meter) override { return storable(meter.getValue()); }

 private:
  std::array<CMovieMeter*, 2> meters{};
  std::array<CMovieLED*, 2> leds{};
};

// Each needle meter carries its own over indicator, so one pointer per channel serves both.
class NeedleMeterPair final : public MeterPair {
 public:
  void attach(std::span<const NamedView> views) override {
    meters = findPair<COldVuMeter>(views, "meterLeft", "meterRight");
  }
  void forget() noexcept override { meters.fill(nullptr); }

  void show(const std::array<float, 2>& levels, const std::array<float, 2>& overs) override {
    for (std::size_t c = 0; c < 2; ++c)
      if (meters[c]) meters[c]->setLevelAndOver(levels[c], overs[c]);
  }
  // The LEDs keep their record of an over; only a click clears them.
  void rest(float level) override {
    for (COldVuMeter* meter : meters)
      if (meter) meter->setValue(level);
  }
  void clearOverIndicators() override {
    for (COldVuMeter* meter : meters)
      if (meter) meter->resetOverIndicator();
  }
  void setScaleFlag(std::int32_t) override {}
  // Clears the indicators of both channels, not only the clicked meter's, before answering the
  // clamped value.
  float acknowledgeClick(const CControl& meter) override {
    clearOverIndicators();
    return storable(meter.getValue());
  }

 private:
  std::array<COldVuMeter*, 2> meters{};
};

}  // namespace

// Linear scan in build order; when two views share a field name, the first one built wins.
CView* findView(std::span<const NamedView> views, std::string_view field) noexcept {
  for (const NamedView& named : views)
    if (named.field == field) return named.view;
  return nullptr;
}

// Movie, and any value the switch does not match, falls through to the film-strip pair.
std::unique_ptr<MeterPair> makeMeterPair(MeterKind kind) {
  switch (kind) {
    case MeterKind::Needle: return std::make_unique<NeedleMeterPair>();
    case MeterKind::Movie: break;
  }
  return std::make_unique<MovieMeterPair>();
}

}  // namespace editor
