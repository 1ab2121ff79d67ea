/*
 * Builds the first edition's editor configuration from the full edition's by renumbering every
 * parameter tag into this edition's numbering. RenumberedRules converts the mirror rules, tag
 * routes and hover misses once. firstEditionConfig then copies the full configuration, swaps in
 * this edition's background, controls, strip and artwork, installs the converted rules and
 * renumbers the parameter tags. editorConfig builds both objects on its first call and returns the
 * same configuration after that.
 */
#include "editions/emberline/emberline_editor.h"

#include <array>
#include <cstdint>
#include <vector>

#include "editions/emberline/emberline.h"
#include "editions/emberline2/emberline2_editor.h"
#include "editor/emberline1_layout.h"
#include "resources/emberline1_artwork.h"

namespace emberline {

namespace {

using editor::kNoTag;

// Indices 0..65: the hidden channel selector is the last.
constexpr std::size_t kParameterCount = 66;

// kNoTag passes through unchanged rather than being looked up, so an absent tag stays absent.
std::int32_t renumbered(std::int32_t fullEditionTag) noexcept {
  return fullEditionTag == kNoTag ? kNoTag : layout::tagFromFullEdition(fullEditionTag);
}

// The full edition's rules under this edition's numbers. What has no counterpart here (WEQ) is
// dropped, so the indices it leaves free follow nothing.
struct RenumberedRules {
  std::array<editor::MirrorRule, kParameterCount> mirrorRules{};
  std::vector<editor::TagRoute> routes;
  std::vector<std::int32_t> hoverMisses;

  // Full-edition index i lands at its renumbered slot, and a slot outside 0..65 discards that
  // rule.
  explicit RenumberedRules(const editor::EditorConfig& full) {
    for (std::size_t index = 0; index < full.rules.mirror.size(); ++index) {
      const std::int32_t own = renumbered(static_cast<std::int32_t>(index));
      if (own >= 0 && static_cast<std::size_t>(own) < mirrorRules.size())
        mirrorRules[static_cast<std::size_t>(own)] = full.rules.mirror[index];
    }
    // Routes and hover misses keep their full-edition order, minus any entry whose tag renumbers
    // to kNoTag.
    for (const editor::TagRoute& route : full.rules.routes)
      if (const std::int32_t own = renumbered(route.tag); own != kNoTag) routes.push_back({own, route.route});
    for (const std::int32_t tag : full.rules.hoverMisses)
      if (const std::int32_t own = renumbered(tag); own != kNoTag) hoverMisses.push_back(own);
  }
};

editor::EditorConfig firstEditionConfig(const RenumberedRules& rules) {
  editor::EditorConfig config = emberline2::editorConfig();
  config.window.mainBackground = layout::bitmap::kMainBackground;
  config.controls = {layout::tables().mainPage, layout::tables().settingsPage, &layout::tables().valueEntry};
  config.strip = presets::kEmberlineStrip;
  config.registerArtwork = registerEmberline1Artwork;
  config.rules = {rules.mirrorRules, rules.routes, kNumParams, rules.hoverMisses};
  // The entry laws stay the full edition's: the main-page knobs keep their numbers.
  editor::EditorParameters& own = config.parameters;
  own = {.meters = renumbered(own.meters),
         .knobMode = renumbered(own.knobMode),
         .fineTune = renumbered(own.fineTune),
         .channel = {renumbered(own.channel.selector), renumbered(own.channel.monoStereo),
                     renumbered(own.channel.leftRight)}};
  return config;
}

}  // namespace

const editor::EditorConfig& editorConfig() {
  // kRules is declared before kConfig, so the renumbered rules exist before the configuration that
  // uses them is built; both are built once, on the first call.
  static const RenumberedRules kRules(emberline2::editorConfig());
  static const editor::EditorConfig kConfig = firstEditionConfig(kRules);
  return kConfig;
}

}  // namespace emberline
