/*
 * Paints every frame of the panel's buttons, switches, over LED and preset-strip buttons.
 * paintSwitchArt looks the bitmap id up in kButtons, then in kStripButtons, then in a switch over
 * the remaining ids, and returns an empty image for any other id; isSwitchArt tests the same set
 * of ids. Each painter is handed to paintStackedFrames with a frame index k, which it reads as its
 * state: button off or on, switch position, LED brightness or strip hover and press. The State
 * helpers capTop, capBottom and iconColor turn that state into cap and icon colours, so lit,
 * hovered and pressed looks match across all controls.
 */
#include "resources/switch_art.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "resources/canvas.h"
#include "resources/palette.h"

namespace emberline2::artwork {

namespace {

namespace b = layout::bitmap;
namespace p = palette;
using layout::Align;

constexpr double kPi = std::numbers::pi;

// A button's look in one state: normal, lit (on), hovered or pressed.
struct State {
  // lit and pressed both turn the icon ember and make paintIcon add a glow. Only pressed darkens
  // the cap, and hover only brightens the cap and icon.
  bool lit = false;
  bool hover = false;
  bool pressed = false;
};

// Pressed is tested before hover, so a state with both set is drawn as pressed.
CColor capTop(const State& state) {
  const CColor top{98, 101, 107, 255};
  return state.pressed ? scaled(top, 0.82) : state.hover ? scaled(top, 1.12) : top;
}
CColor capBottom(const State& state) {
  const CColor bottom{50, 52, 56, 255};
  return state.pressed ? scaled(bottom, 0.85) : state.hover ? scaled(bottom, 1.1) : bottom;
}
CColor iconColor(const State& state) {
  return state.lit || state.pressed ? p::kEmber : state.hover ? p::kHighlight : p::kInkDim;
}

// A cap lit from above: a vertical gradient with a bright upper edge.
void paintCap(Canvas& canvas, const RoundRect& cap, const State& state) {
  // The drop shadow is a glow shifted one pixel down and drawn before the cap. The cap then covers
  // it except for its lower fringe.
  canvas.glow(RoundRect{{cap.box.left, cap.box.top + 1, cap.box.right, cap.box.bottom + 1}, cap.radius},
              withAlpha(p::kShadow, 0.5), 1.5);
  const double top = cap.box.top;
  const double height = cap.box.bottom - cap.box.top;
  // t runs from 0 at the cap's top edge to 1 at its bottom edge, which blends the top colour into
  // the bottom colour.
  canvas.fill(cap, [&](double, double y) { return mix(capTop(state), capBottom(state), (y - top) / height); });
  canvas.fill(Outline{cap, 1.0}, [&](double, double y) {
    const double t = (y - top) / height;
    // The upper half of the rim fades a highlight from alpha 0.28 at the top to 0 at the middle.
    // The lower half grows a shadow toward 0.45, so t = 0.75 gives shadow alpha 0.225.
    return t < 0.5 ? withAlpha(p::kHighlight, 0.28 * (1 - 2 * t)) : withAlpha(p::kShadow, 0.45 * (2 * t - 1));
  });
}

void paintWell(Canvas& canvas, const RoundRect& well) {
  canvas.fill(well, p::kRecess);
  // The lower lip catches the light: the well reads as cut into the panel.
  canvas.fill(Outline{well, 1.0}, [&](double, double y) {
    const double t = (y - well.box.top) / (well.box.bottom - well.box.top);
    // This is the cap's rim inverted: the top lip is darkest at t = 0 (shadow alpha 0.6) and the
    // bottom lip holds a faint highlight.
    return t > 0.5 ? withAlpha(p::kHighlight, 0.14 * (2 * t - 1)) : withAlpha(p::kShadow, 0.6 * (1 - 2 * t));
  });
}

template <class Shape>
void paintLit(Canvas& canvas, const Shape& shape, CColor color, bool glow) {
  // The glow is drawn first so the halo sits under the solid shape.
  if (glow) canvas.glow(shape, withAlpha(color, 0.35), 2.2);
  canvas.fill(shape, color);
}

void paintArrow(Canvas& canvas, Point c, bool down, CColor color, bool glow) {
  // dir flips every vertical offset. For down the shaft runs from c.y−3.6 to c.y+0.6 and the
  // head's tip is at c.y+3.4; for up the same points are mirrored around c.y.
  const double dir = down ? 1.0 : -1.0;
  paintLit(canvas, Stroke{{c.x, c.y - 3.6 * dir}, {c.x, c.y + 0.6 * dir}, 1.4}, color, glow);
  paintLit(canvas, Triangle{{c.x - 3.0, c.y + 0.2 * dir}, {c.x + 3.0, c.y + 0.2 * dir}, {c.x, c.y + 3.4 * dir}}, color,
           glow);
}

void paintIcon(Canvas& canvas, Icon icon, Point c, const State& state) {
  const CColor color = iconColor(state);
  const bool glow = state.lit || state.pressed;
  switch (icon) {
    case Icon::Power:
      // The ring leaves a 1.5-radian gap centred on angle −π/2, and the vertical stroke drawn next
      // sits above the centre.
      paintLit(canvas, Arc{c, 5.2, 1.7, -kPi / 2 + 0.75, 3 * kPi / 2 - 0.75}, color, glow);
      paintLit(canvas, Stroke{{c.x, c.y - 7.0}, {c.x, c.y - 1.5}, 1.7}, color, glow);
      break;
    case Icon::Link:
      // The two rounded links span x −8..1 and −1..8 around the centre, so they overlap by 2
      // units.
      paintLit(canvas, Outline{RoundRect{{c.x - 8.0, c.y - 3.2, c.x + 1.0, c.y + 3.2}, 3.2}, 1.5}, color, glow);
      paintLit(canvas, Outline{RoundRect{{c.x - 1.0, c.y - 3.2, c.x + 8.0, c.y + 3.2}, 3.2}, 1.5}, color, glow);
      break;
    case Icon::Wave: {
      Point last{c.x - 7.5, c.y};
      // There are 15 one-unit segments from c.x−7.5 to c.x+7.5. The phase runs 0..1, giving one
      // full sine period of amplitude 3.6 that ends back on c.y at i = 15.
      for (int i = 1; i <= 15; ++i) {
        const double x = c.x - 7.5 + i;
        const Point next{x, c.y - 3.6 * std::sin((x - c.x + 7.5) / 15 * 2 * kPi)};
        paintLit(canvas, Stroke{last, next, 1.5}, color, glow);
        last = next;
      }
      break;
    }
    case Icon::SaveFile:
    case Icon::LoadFile:
      // SaveFile points its arrow down and LoadFile points it up. Both share the tray: a base at
      // c.y+4.6 with two posts rising to c.y+2.8.
      paintArrow(canvas, {c.x, c.y - 1.2}, icon == Icon::SaveFile, color, glow);
      paintLit(canvas, Stroke{{c.x - 3.8, c.y + 4.6}, {c.x + 3.8, c.y + 4.6}, 1.2}, color, glow);
      paintLit(canvas, Stroke{{c.x - 3.8, c.y + 2.8}, {c.x - 3.8, c.y + 4.6}, 1.2}, color, glow);
      paintLit(canvas, Stroke{{c.x + 3.8, c.y + 2.8}, {c.x + 3.8, c.y + 4.6}, 1.2}, color, glow);
      break;
    case Icon::StoreMemo:
    case Icon::RecallMemo:
      // StoreMemo points down and RecallMemo points up, both onto a single bar.
      paintArrow(canvas, {c.x, c.y - 1.2}, icon == Icon::StoreMemo, color, glow);
      paintLit(canvas, Stroke{{c.x - 3.2, c.y + 4.4}, {c.x + 3.2, c.y + 4.4}, 1.6}, color, glow);
      break;
    case Icon::None: break;
  }
}

struct ButtonEntry {
  std::int32_t id;
  ButtonArt art;
};

// Each entry holds round, icon, off legend, on legend and legendOnly. The last three are round.
// The meter-type button shows VU in frame 0 and PPM in frame 1, drawn as legend text only.
constexpr ButtonEntry kButtons[] = {
    {b::kProcessButton, {false, Icon::Power, "", "", false}},
    {b::kModeButton, {false, Icon::None, "SINGLE", "MULTI", false}},
    {b::kLinkButton, {false, Icon::Link, "", "", false}},
    {b::kWeqButton, {false, Icon::Wave, "", "", false}},
    {b::kMeterTypeButton, {false, Icon::None, "VU", "PPM", true}},
    {b::kLongButton, {true, Icon::None, "", "", false}},
    {b::kAutoButton, {true, Icon::None, "", "", false}},
    {b::kBrickwallButton, {true, Icon::None, "", "", false}},
};

void paintRectButton(Canvas& canvas, const ButtonArt& art, bool on) {
  const double w = canvas.width();
  const double h = canvas.height();
  // A legendOnly button never shows lit or pressed, so both of its frames keep a neutral cap. For
  // every other button, on means lit and pressed together.
  const State state{on && !art.legendOnly, false, on && !art.legendOnly};
  // When pressed, the cap, slit, legend and icon all drop by one pixel.
  const double press = state.pressed ? 1.0 : 0.0;
  paintWell(canvas, RoundRect{{1, 1, w - 1, h - 1}, 5});
  paintCap(canvas, RoundRect{{3.5, 3.5 + press, w - 3.5, h - 4.0 + press}, 3.5}, state);
  const double middle = h / 2 + 2 + press;
  if (!art.legendOnly) {
    // The slit is 12 wide and 2.5 tall near the top of the cap. When on, it glows and shades from
    // kEmberHot at its top to kEmber at its bottom across its 2.5-pixel height.
    const RoundRect slit{{w / 2 - 6, 7.5 + press, w / 2 + 6, 10 + press}, 1.2};
    if (on) {
      canvas.glow(slit, withAlpha(p::kEmber, 0.55), 3);
      canvas.fill(slit, [&](double, double y) { return mix(p::kEmberHot, p::kEmber, (y - slit.box.top) / 2.5); });
    } else {
      canvas.fill(slit, p::kEmberDark);
    }
  }
  const std::string_view legend = on ? art.onLegend : art.offLegend;
  if (!legend.empty()) {
    const double size = art.legendOnly ? 12 : 9;
    const CColor ink = art.legendOnly ? p::kInk : iconColor(state);
    // The text area is 12 tall, centred on middle. Legend-only text is larger (12 against 9) and
    // sits 2 pixels higher.
    const CRect area(0, middle - 6 - (art.legendOnly ? 2 : 0), w, middle + 6 - (art.legendOnly ? 2 : 0));
    CRect shadow = area;
    // shadow is a separate CRect, so offsetting it leaves area unmoved. The shadow text is drawn
    // one pixel lower, before the ink.
    canvas.text(legend, shadow.offset(0, 1), size, Align::Center, withAlpha(p::kShadow, 0.7));
    canvas.text(legend, area, size, Align::Center, ink);
  }
  // Icon::None paints nothing, so legend buttons show only their text.
  paintIcon(canvas, art.icon, {w / 2, middle + 1}, state);
}

void paintRoundButton(Canvas& canvas, bool on) {
  const Point c = canvas.centre();
  const double press = on ? 0.8 : 0.0;
  // From the outside in, the layers are: a recess of radius 11.8, a ring from 9.2 to 10.9 that is
  // ember when on, and the cap of radius 8.2.
  canvas.fill(Circle{c, 11.8}, p::kRecess);
  const Ring ring{c, 9.2, 10.9};
  if (on) {
    canvas.glow(ring, withAlpha(p::kEmber, 0.5), 2.5);
    canvas.fill(ring, p::kEmber);
  } else {
    canvas.fill(ring, p::kEmberDark);
  }
  const Circle cap{{c.x, c.y + press}, 8.2};
  canvas.glow(Circle{{c.x, c.y + 1.2 + press}, 8.2}, withAlpha(p::kShadow, 0.6), 1.6);
  const State state{on, false, on};
  canvas.fill(cap, [&](double x, double y) {
    // The gradient runs diagonally, taking the vertical offset plus 0.4 of the horizontal offset
    // over 16, centred on 0.5. The cap's top point gives t ≈ −0.01 and its bottom point t ≈ 1.01.
    const double t = ((y - cap.centre.y) + (x - cap.centre.x) * 0.4) / 16 + 0.5;
    return mix(capTop(state), capBottom(state), t);
  });
  canvas.fill(Outline{cap, 0.9}, [&](double, double y) {
    // The rim is highlighted above the centre and shadowed below it.
    return y < cap.centre.y ? withAlpha(p::kHighlight, 0.3) : withAlpha(p::kShadow, 0.35);
  });
}

void paintMetersSwitch(Canvas& canvas, int position) {
  static constexpr std::array<std::string_view, 3> kNames{"PRE", "GR", "POST"};
  // position is the frame index. Each position sits at y = 11 + 14·position, giving 11, 25 and 39
  // inside the well that spans 4..46.
  paintWell(canvas, RoundRect{{6, 4, 14, 46}, 3});
  for (int i = 0; i < 3; ++i) {
    const double y = 11 + 14 * i;
    // A dim tick at x = 3 marks each position. The labels start at x = 18, and only the current
    // one is ember.
    canvas.fill(Circle{{3, y}, 0.9}, p::kInkDim);
    const CRect area(18, y - 5, 40, y + 5);
    CRect shadow = area;
    canvas.text(kNames[static_cast<std::size_t>(i)], shadow.offset(0, 1), 9, Align::Left, withAlpha(p::kShadow, 0.7));
    canvas.text(kNames[static_cast<std::size_t>(i)], area, 9, Align::Left, i == position ? p::kEmber : p::kInkDim);
  }
  const double y = 11 + 14 * position;
  paintCap(canvas, RoundRect{{3, y - 4.5, 17, y + 4.5}, 2}, State{});
  for (int line = -1; line <= 1; ++line)
    canvas.fill(Stroke{{6, y + 2.0 * line}, {14, y + 2.0 * line}, 0.8}, withAlpha(p::kShadow, 0.45));
}

void paintToggle(Canvas& canvas, bool down) {
  const Point c = canvas.centre();
  canvas.glow(Circle{{c.x, c.y + 1}, 5.6}, withAlpha(p::kShadow, 0.6), 1.5);
  canvas.fill(Circle{c, 5.6}, [&](double, double y) {
    return mix(CColor{150, 153, 158, 255}, CColor{70, 72, 76, 255}, (y - c.y + 5.6) / 11.2);
  });
  canvas.fill(Circle{c, 3.2}, CColor{30, 31, 33, 255});
  // The lever ends 3.4 pixels from the bottom edge when down, or from the top edge when up.
  const Point end{c.x, down ? canvas.height() - 3.4 : 3.4};
  // The lever's shadow is the same stroke, offset by (0.6, 0.8) and slightly wider.
  canvas.fill(Stroke{{c.x + 0.6, c.y + 0.8}, {end.x + 0.6, end.y + 0.8}, 3.0}, withAlpha(p::kShadow, 0.5));
  canvas.fill(Stroke{c, end, 2.6}, [&](double x, double) {
    // The shading runs across x: t = 0 at the stroke's left edge (c.x−1.3) and 1 at its right
    // edge, 2.6 pixels on.
    return mix(CColor{210, 212, 216, 255}, CColor{120, 122, 128, 255}, (x - c.x + 1.3) / 2.6);
  });
  canvas.fill(Circle{end, 2.7}, CColor{190, 192, 197, 255});
  canvas.fill(Circle{{end.x - 0.8, end.y - 0.8}, 1.0}, withAlpha(p::kHighlight, 0.7));
}

// selected is the frame index. Only the key at that index in kKeys is drawn lit and pressed.
void paintChannelSelector(Canvas& canvas, int selected) {
  struct Key {
    Bounds box;
    std::string_view legend;
    double size;
  };
  // In the order of the states: both channels summed, left, right, stereo.
  static constexpr std::array<Key, 4> kKeys{{
      {{13.5, 2, 37.5, 23}, "MONO", 9},
      {{2, 13, 12, 35}, "L", 12},
      {{39, 13, 44, 35}, "R", 9},
      {{13.5, 25, 37.5, 46}, "STEREO", 9},
  }};
  // The link button overlaps the right end; the keys stay clear of it.
  paintWell(canvas, RoundRect{{0.5, 0.5, 45.5, 47.5}, 5});
  for (int i = 0; i < 4; ++i) {
    const Key& key = kKeys[static_cast<std::size_t>(i)];
    const bool on = i == selected;
    const State state{on, false, on};
    const double press = on ? 0.8 : 0.0;
    // The selected key drops 0.8 pixels, and its legend moves with it.
    paintCap(canvas, RoundRect{{key.box.left, key.box.top + press, key.box.right, key.box.bottom + press}, 2.5}, state);
    const CRect area(key.box.left, key.box.top + press, key.box.right, key.box.bottom + press);
    CRect shadow = area;
    if (on) {
      const double cy = (key.box.top + key.box.bottom) / 2 + press;
      // The glow band is inset 3 pixels from each side of the key and is 5 pixels tall, centred on
      // the pressed key.
      canvas.glow(RoundRect{{key.box.left + 3, cy - 2.5, key.box.right - 3, cy + 2.5}, 2}, withAlpha(p::kEmber, 0.22),
                  3);
    }
    canvas.text(key.legend, shadow.offset(0, 1), key.size, Align::Center, withAlpha(p::kShadow, 0.7));
    canvas.text(key.legend, area, key.size, Align::Center, on ? p::kEmber : p::kInkSoft);
  }
}

void paintLed(Canvas& canvas, int frame, int frames) {
  const Point c = canvas.centre();
  // The first frame is dark and the last frame is full, so with 5 frames, frame 2 gives 0.5. A
  // bitmap with one frame or none stays at level 0.
  const double level = frames > 1 ? static_cast<double>(frame) / (frames - 1) : 0.0;
  canvas.fill(Circle{c, 9.2}, p::kRecess);
  canvas.fill(Ring{c, 7.0, 8.8}, [&](double, double y) {
    return mix(CColor{120, 122, 127, 255}, CColor{40, 41, 44, 255}, (y - c.y + 8.8) / 17.6);
  });
  const Circle lens{c, 6.6};
  canvas.fill(lens, [&](double x, double y) {
    const double r = std::hypot(x - c.x, y - c.y) / lens.radius;
    const CColor body = mix(p::kLedRedDark, p::kLedRed, level);
    // The hot centre blends toward a pale colour weighted by level²·max(0, 0.9−r)·0.9. At full
    // level that weight is 0.81 at the centre and falls to 0 from r ≥ 0.9 outward.
    return mix(body, CColor{255, 214, 190, 255}, level * level * std::max(0.0, 0.9 - r) * 0.9);
  });
  // An unlit LED gets no glow. The specular dot brightens from alpha 0.30 to 0.55 as level rises.
  if (level > 0) canvas.glow(lens, withAlpha(p::kLedRed, 0.45 * level), 3.5);
  canvas.fill(Circle{{c.x - 2.2, c.y - 2.4}, 1.7}, withAlpha(p::kHighlight, 0.30 + 0.25 * level));
}

// The preset strip.

void paintRocker(Canvas& canvas, int frame) {
  // 0 rest, 1 and 2 hovering the left and right half, 3 and 4 pressed there.
  const int side = frame == 0 ? 0 : (frame % 2 == 1 ? -1 : 1);
  // Frames 1 and 3 give side −1 (the left half) and frames 2 and 4 give +1 (the right half).
  // Frames 3 and 4 are also pressed.
  const bool pressed = frame >= 3;
  const RoundRect body{{0.5, 0.5, 30.5, 13.5}, 3};
  paintCap(canvas, body, State{});
  const double mid = 15.5;
  if (side != 0) {
    const CColor tint = pressed ? withAlpha(p::kShadow, 0.3) : withAlpha(p::kHighlight, 0.16);
    canvas.shade(
        body.bounds(),
        [&](double x, double y) {
          // The coverage is 0.5 − distance clamped to 0..1, which rises to 1 half a pixel inside
          // the body's edge. The half that is not active gets 0, so only one side is tinted.
          const bool half = side < 0 ? x < mid : x >= mid;
          return half ? std::clamp(0.5 - body.distance(x, y), 0.0, 1.0) : 0.0;
        },
        [tint](double, double) { return tint; });
  }
  // The divider sits at x = 15.5, halfway across the body's 0.5..30.5.
  canvas.fill(Stroke{{mid, 3}, {mid, 11}, 1.0}, withAlpha(p::kShadow, 0.6));
  const State left{false, side < 0, side < 0 && pressed};
  const State right{false, side > 0, side > 0 && pressed};
  const double dy = pressed ? 0.5 : 0.0;
  // The left arrow's tip is at x = 5.5 and the right arrow's tip at x = 25.5. Only the pressed
  // side glows; the hovered side takes the highlight colour.
  paintLit(canvas, Triangle{{5.5, 7 + dy}, {10, 4 + dy}, {10, 10 + dy}}, iconColor(left), left.pressed);
  paintLit(canvas, Triangle{{25.5, 7 + dy}, {21, 4 + dy}, {21, 10 + dy}}, iconColor(right), right.pressed);
}

State stripState(int frame) {
  // Strip frames are 0 normal, 1 hovered and 2 pressed; none of them is lit.
  return State{false, frame == 1, frame == 2};
}

void paintIconButton(Canvas& canvas, Icon icon, int frame) {
  const State state = stripState(frame);
  const double w = canvas.width();
  const double h = canvas.height();
  paintCap(canvas, RoundRect{{0.5, 0.5, w - 0.5, h - 0.5}, 2.5}, state);
  paintIcon(canvas, icon, {w / 2, h / 2 + (state.pressed ? 0.5 : 0.0)}, state);
}

void paintTextButton(Canvas& canvas, std::string_view legend, int frame) {
  const State state = stripState(frame);
  const double w = canvas.width();
  const double h = canvas.height();
  paintCap(canvas, RoundRect{{0.5, 0.5, w - 0.5, h - 0.5}, 2}, state);
  // A pressed strip button's legend drops half a pixel, matching the icon offset in
  // paintIconButton.
  const CRect area(0, state.pressed ? 0.5 : 0.0, w, h + (state.pressed ? 0.5 : 0.0));
  canvas.text(legend, area, 9, Align::Center, iconColor(state));
}

struct StripArt {
  std::int32_t id;
  Icon icon;
  std::string_view legend;
};

// An empty legend selects paintIconButton in paintSwitchArt, and any other legend selects
// paintTextButton with no icon.
constexpr StripArt kStripButtons[] = {
    {b::kSaveBank, Icon::SaveFile, ""},          {b::kLoadBank, Icon::LoadFile, ""},
    {b::kSavePreset, Icon::SaveFile, ""},        {b::kLoadPreset, Icon::LoadFile, ""},
    {b::kStoreMemoA, Icon::StoreMemo, ""},       {b::kStoreMemoB, Icon::StoreMemo, ""},
    {b::kRecallMemoA, Icon::RecallMemo, ""},     {b::kRecallMemoB, Icon::RecallMemo, ""},
    {b::kDefaultBankButton, Icon::None, "BANK"}, {b::kDefaultPresetButton, Icon::None, "PRESET"},
};

template <class Table>
auto findArt(const Table& table, std::int32_t id) -> decltype(&table[0]) {
  for (const auto& entry : table)
    if (entry.id == id) return &entry;
  return nullptr;
}

}  // namespace

bool isSwitchArt(std::int32_t id) noexcept {
  // The ids here must stay in step with those paintSwitchArt handles, or isSwitchArt would claim
  // ids that paint an empty image.
  return findArt(kButtons, id) || findArt(kStripButtons, id) || id == b::kMetersSwitch || id == b::kKnobModeSwitch ||
         id == b::kChannelSelector || id == b::kOverLed || id == b::kProgramRocker;
}

kit::Image paintButtonBitmap(const layout::BitmapSpec& bitmap, const ButtonArt& art) {
  // Frame 1 is on and every other k paints off.
  return paintStackedFrames(bitmap, [&art](Canvas& canvas, int k) {
    if (art.round)
      paintRoundButton(canvas, k == 1);
    else
      paintRectButton(canvas, art, k == 1);
  });
}

kit::Image paintMetersSwitchBitmap(const layout::BitmapSpec& bitmap) {
  return paintStackedFrames(bitmap, [](Canvas& canvas, int k) { paintMetersSwitch(canvas, k); });
}

kit::Image paintSwitchArt(const layout::BitmapSpec& bitmap) {
  const std::int32_t id = bitmap.id;
  if (const ButtonEntry* entry = findArt(kButtons, id)) return paintButtonBitmap(bitmap, entry->art);
  if (const StripArt* art = findArt(kStripButtons, id))
    return paintStackedFrames(bitmap, [art](Canvas& canvas, int k) {
      if (art->legend.empty())
        paintIconButton(canvas, art->icon, k);
      else
        paintTextButton(canvas, art->legend, k);
    });
  switch (id) {
    case b::kMetersSwitch: return paintMetersSwitchBitmap(bitmap);
    case b::kKnobModeSwitch:
      return paintStackedFrames(bitmap, [](Canvas& canvas, int k) { paintToggle(canvas, k == 1); });
    case b::kChannelSelector:
      return paintStackedFrames(bitmap, [](Canvas& canvas, int k) { paintChannelSelector(canvas, k); });
    case b::kOverLed:
      // paintLed needs the total frame count to scale its brightness from dark to full.
      return paintStackedFrames(bitmap, [&](Canvas& canvas, int k) { paintLed(canvas, k, bitmap.frames); });
    case b::kProgramRocker: return paintStackedFrames(bitmap, [](Canvas& canvas, int k) { paintRocker(canvas, k); });
    // Any id not handled above yields an empty kit::Image.
    default: return {};
  }
}

}  // namespace emberline2::artwork
