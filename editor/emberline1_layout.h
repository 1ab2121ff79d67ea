// The first edition's editor as data. It is the full edition's editor with the first edition's
// parameter numbering, its own main background and Process button, and without the WEQ button, so
// its tables are made from the full edition's when first asked for: a control moved or relabelled
// there moves here too, and only the differences are written down in this edition.
#pragma once

#include <cstdint>

#include "editor/emberline2_layout.h"

namespace emberline::layout {

using namespace editor::layout;

inline constexpr std::int32_t kPresetTagBase = 67;

namespace bitmap {
// Every other bitmap is the full edition's, under the full edition's number; the WEQ button's is
// not used.
using namespace emberline2::layout::bitmap;
inline constexpr std::int32_t kMainBackground = 19100;
inline constexpr std::int32_t kProcessButton = 19114;
}  // namespace bitmap

// The first edition's tag (or parameter index) for the full edition's: kNoTag where the first
// edition has nothing in its place (the WEQ button, the full edition's program-only slots). The
// preset strip's tags move with the strip's tag base.
std::int32_t tagFromFullEdition(std::int32_t fullEditionTag) noexcept;

const LayoutTables& tables() noexcept;

using emberline2::layout::kEditorRect;
using emberline2::layout::kMainPageRect;
using emberline2::layout::kPresetStripBand;
using emberline2::layout::kSettingsPageRect;
using emberline2::layout::kVersionText;

}  // namespace emberline::layout
