// The two level meters and their over indicators: the part of the main page in which the editions'
// editors differ most. The full and the first edition show film-strip meters with separate LEDs
// (tags of their own); the reduced edition draws needles that carry their own LEDs and answer a
// click. The editor talks to either through MeterPair.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "editor/editor_config.h"
#include "platform/kit/kit.h"

namespace editor {

// A view the editor built, by the field name of its layout row.
struct NamedView {
  std::string_view field;
  CView* view;
};

// Null when no view has that field name.
CView* findView(std::span<const NamedView> views, std::string_view field) noexcept;

class MeterPair {
 public:
  virtual ~MeterPair() = default;

  // Finds its views ("meterLeft", "meterRight" and the LEDs) among those the editor built.
  virtual void attach(std::span<const NamedView> views) = 0;
  virtual void forget() noexcept = 0;

  // The idle's hand-off: levels (limited by the meters' range) and over flags, left then right.
  virtual void show(const std::array<float, 2>& levels, const std::array<float, 2>& overs) = 0;
  // At rest when the effect stops: the meters at level, the indicators as each kind rests.
  virtual void rest(float level) = 0;
  virtual void clearOverIndicators() = 0;
  virtual void setScaleFlag(std::int32_t flag) = 0;
  // A click on a meter: clears what the click clears and answers the value to store in the meter's
  // parameter, limited to 0..1 so that the programs that keep it stay loadable.
  virtual float acknowledgeClick(const CControl& meter) = 0;
};

std::unique_ptr<MeterPair> makeMeterPair(MeterKind kind);

}  // namespace editor
