// The page backgrounds carry every label of the layout table where the table puts it, and leave
// the windows of the dark-text displays light.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/emberline2_layout.h"
#include "resources/background_art.h"
#include "tests/artwork/probe.h"

namespace {

namespace layout = emberline2::layout;
using artworktest::luminance;
using artworktest::painted;
using artworktest::printedPixels;
using layout::ControlSpec;

// Paints the background, then for each label of each control counts the printed pixels in the area
// labelArea derives, requiring at least four per character: a five-character label needs 20.
void expectLabelsPrinted(std::int32_t backgroundId, std::span<const ControlSpec> controls) {
  const auto image = painted(backgroundId);
  ASSERT_NE(image, nullptr);
  for (const ControlSpec& control : controls)
    for (const layout::Label& label : control.labels) {
      const CRect area = emberline2::artwork::labelArea(control, label);
      const int glyphs = static_cast<int>(label.text.size());
      EXPECT_GE(printedPixels(*image, area), 4 * glyphs) << control.field << " '" << label.text << "'";
    }
}

TEST(MainBackground, PrintsTheLabelsOfEveryMainPageAndPresetStripControl) {
  // The main background carries the preset strip's labels as well as the main page's.
  expectLabelsPrinted(layout::bitmap::kMainBackground, layout::tables().mainPage);
  expectLabelsPrinted(layout::bitmap::kMainBackground, layout::tables().presetStrip);
}

TEST(SettingsBackground, PrintsTheLabelsOfEverySettingsControl) {
  expectLabelsPrinted(layout::bitmap::kSettingsBackground, layout::tables().settingsPage);
}

// Controls that show the background under themselves and print on it need it to contrast with their
// font colour; the version label prints black.
void expectContrastUnderText(std::int32_t backgroundId, std::span<const ControlSpec> controls) {
  const auto image = painted(backgroundId);
  ASSERT_NE(image, nullptr);
  for (const ControlSpec& control : controls) {
    // Only these three kinds print directly onto the background; every other kind is skipped.
    const bool printsOnBackground = control.kind == layout::ControlClass::BackDisplay ||
                                    control.kind == layout::ControlClass::TextEdit ||
                                    control.kind == layout::ControlClass::Label2;
    if (!printsOnBackground) continue;
    const CPoint centre = control.rect.getCenter();
    // One pixel at the centre of the control's rect is taken as the window colour, and its
    // luminance must differ from the font colour's by more than 90.
    const double under = luminance(image->pixel(static_cast<int>(centre.x), static_cast<int>(centre.y)));
    EXPECT_GT(std::abs(under - luminance(control.text.fontColor)), 90) << control.field;
  }
}

TEST(MainBackground, DisplaysAndTheNameFieldPrintOnContrastingWindows) {
  expectContrastUnderText(layout::bitmap::kMainBackground, layout::tables().mainPage);
  expectContrastUnderText(layout::bitmap::kMainBackground, layout::tables().presetStrip);
}

TEST(SettingsBackground, DisplaysAndTheVersionPrintOnContrastingWindows) {
  expectContrastUnderText(layout::bitmap::kSettingsBackground, layout::tables().settingsPage);
}

}  // namespace
