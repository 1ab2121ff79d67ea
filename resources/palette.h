// The colours of the full edition's artwork: a charcoal brushed-metal panel with warm off-white
// print, ember-orange lights and backlit cream windows for the meters and the dark-text displays.
#pragma once

#include "platform/kit/geometry.h"

namespace emberline2::artwork::palette {

inline constexpr CColor kPanel{56, 58, 62, 255};
inline constexpr CColor kPanelLight{84, 87, 92, 255};
inline constexpr CColor kPanelDark{24, 25, 27, 255};
inline constexpr CColor kRecess{20, 21, 23, 255};
inline constexpr CColor kShadow{0, 0, 0, 255};
inline constexpr CColor kHighlight{255, 255, 255, 255};

inline constexpr CColor kInk{232, 228, 216, 255};       // titles
inline constexpr CColor kInkSoft{196, 192, 182, 255};   // captions
inline constexpr CColor kInkDim{150, 148, 142, 255};    // scales, hints
inline constexpr CColor kEmber{242, 128, 40, 255};      // accents and lights
inline constexpr CColor kEmberHot{255, 196, 110, 255};  // the core of a light
inline constexpr CColor kEmberDark{92, 44, 18, 255};    // an unlit light

inline constexpr CColor kCream{236, 229, 204, 255};  // backlit windows
inline constexpr CColor kCreamEdge{196, 186, 156, 255};
inline constexpr CColor kFaceInk{34, 30, 26, 255};
inline constexpr CColor kFaceRed{184, 40, 30, 255};

inline constexpr CColor kReadoutBack{24, 17, 13, 255};  // behind the readout's glyphs
inline constexpr CColor kReadoutGlyph{255, 150, 52, 255};

inline constexpr CColor kKnobSkirt{30, 31, 34, 255};
inline constexpr CColor kKnobCap{118, 121, 127, 255};
inline constexpr CColor kPointer{252, 250, 244, 255};

inline constexpr CColor kCap{74, 76, 81, 255};  // button caps
inline constexpr CColor kLedRed{255, 64, 44, 255};
inline constexpr CColor kLedRedDark{70, 16, 12, 255};

}  // namespace emberline2::artwork::palette
