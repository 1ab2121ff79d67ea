/*
 * Implements two pop-up control editors whose menus the editors draw themselves through host menu
 * definition procedures. TrackMouse pops up a menu whose reference constant points at the editor,
 * and the host then calls MenuMessage to size, place, draw and track it. The text editor shows one
 * row per step of its bound control and sets the chosen step. The view editor shows a loaded
 * dialog whose editors are attached to the bound control only while the menu is up, and passes
 * clicks to the dialog as synthesized mouse-downs. In both, itemArea is the whole menu content and
 * scrolls, menuFrame is its on-screen part, and visibleArea is the frame minus its arrow strips.
 */
#include "hostlib/views/popup_control_editor.h"

#include <algorithm>
#include <cstring>

#include "hostlib/core/tmx_error.h"
#include "hostlib/process/process.h"
#include "hostlib/views/view_host.h"
#include "platform/kova/zellext.h"

namespace hostlib {
namespace {

constexpr RGBColor kMenuText{0, 0, 0};
constexpr RGBColor kMenuBack{0xF5F5, 0xF7F7, 0xFBFB};
constexpr RGBColor kViewPopupText{0x0000, 0x0000, 0x2222};
// Message codes the host passes to the menu definition procedures, dispatched in each MenuMessage.
constexpr std::int16_t kMenuDraw = 0, kMenuChoose = 1, kMenuSize = 2, kMenuPopUp = 3, kMenuQuery = 7, kMenuFind = 10,
                       kMenuHighlight = 11;

int Width(const Rect& r) {
  return r.right - r.left;
}
int Height(const Rect& r) {
  return r.bottom - r.top;
}

void OffsetBy(Rect* r, int dh, int dv) {
  ZX_OffsetRect(r, static_cast<std::int16_t>(dh), static_cast<std::int16_t>(dv));
}

// The host hands the pop-up point with the vertical in the high half: the Point's fields swapped.
Point Unpacked(Point packed) {
  return {packed.h, packed.v};
}

// The overlay rectangle around a menu frame: one pixel out at top and left, two at bottom and
// right.
Rect Grown(const Rect& frame) {
  return {static_cast<std::int16_t>(frame.top - 1), static_cast<std::int16_t>(frame.left - 1),
          static_cast<std::int16_t>(frame.bottom + 2), static_cast<std::int16_t>(frame.right + 2)};
}

Rect DesktopRect() {
  Rect bounds;
  ZX_GetRegionBounds(ZX_GetGrayRgn(), &bounds);
  return bounds;
}

// The arrow strips of a menu frame, each with a filled triangle pointing out of the menu.
void DrawArrows(const Rect& frame, std::int16_t flags, const Rect* area, const RGBColor* erase) {
  struct Arrow {
    std::int16_t flag;
    Rect strip;
    Point start;
    int moves[3][2];
  };
  // Each triangle starts 3 pixels inside its strip, centred on the frame; with ch 50 and frame.top
  // 0 the top one runs (50,3) to (56,9) to (44,9) and back, pointing up.
  const int ch = (frame.left + frame.right) / 2, cv = (frame.top + frame.bottom) / 2;
  const auto S = [](int t, int l, int b, int r) {
    return Rect{static_cast<std::int16_t>(t), static_cast<std::int16_t>(l), static_cast<std::int16_t>(b),
                static_cast<std::int16_t>(r)};
  };
  // Takes horizontal first, but the Point's fields are filled vertical first.
  const auto P = [](int h, int v) { return Point{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)}; };
  const Arrow arrows[] = {
      {kArrowTop,
       S(frame.top, frame.left, frame.top + kArrowStrip, frame.right),
       P(ch, frame.top + 3),
       {{6, 6}, {-12, 0}, {6, -6}}},
      {kArrowBottom,
       S(frame.bottom - kArrowStrip, frame.left, frame.bottom, frame.right),
       P(ch, frame.bottom - 3),
       {{6, -6}, {-12, 0}, {6, 6}}},
      {kArrowLeft,
       S(frame.top, frame.left, frame.bottom, frame.left + kArrowStrip),
       P(frame.left + 3, cv),
       {{6, 6}, {0, -12}, {-6, 6}}},
      {kArrowRight,
       S(frame.top, frame.right - kArrowStrip, frame.bottom, frame.right),
       P(frame.right - 3, cv),
       {{-6, 6}, {0, -12}, {6, 6}}},
  };
  for (const Arrow& arrow : arrows) {
    // Only strips flagged in flags and overlapping the area being drawn are repainted.
    if (!(flags & arrow.flag) || !RectsIntersect(arrow.strip, *area)) continue;
    // With a null erase colour the strip is erased in the port's current background colour.
    if (erase) ZX_RGBBackColor(erase);
    ZX_EraseRect(&arrow.strip);
    ZPolygon* triangle = ZX_OpenPoly();
    ZX_MoveTo(arrow.start.h, arrow.start.v);
    for (const auto& move : arrow.moves)
      ZX_Line(static_cast<std::int16_t>(move[0]), static_cast<std::int16_t>(move[1]));
    ZX_ClosePoly();
    ZX_FillPoly(triangle, ZX_GetQDGlobalsBlack(nullptr));
    ZX_KillPoly(triangle);
  }
}

// The reference constant set by NewPopupMenu leads back to the editor; a menu without one ignores
// every message.
void TextPopupMenuProc(std::int16_t message, ZMenu* menu, Rect* rect, Point hit, std::int16_t* item) {
  if (auto* editor = reinterpret_cast<CTextPopupControlEditor*>(ZX_GetMenuRefCon(menu)))
    editor->MenuMessage(message, rect, hit, item);
}

void ViewPopupMenuProc(std::int16_t message, ZMenu* menu, Rect* rect, Point hit, std::int16_t* item) {
  if (auto* editor = reinterpret_cast<CViewPopupControlEditor*>(ZX_GetMenuRefCon(menu)))
    editor->MenuMessage(message, rect, hit, item);
}

// Sets the host's menu font to the views' own while a menu is up, and back afterwards.
class MenuFontScope {
 public:
  // Switches the menu font only when it differs, and records that so the destructor restores only
  // what it changed.
  MenuFontScope() : font(ZX_GetMenuFont()), size(ZX_GetMenuFontSize()) {
    if (font != 3 || size != 9) {
      ZX_SetMenuFont(3);
      ZX_SetMenuFontSize(9);
      ZX_MenuFontChanged(-1);
      changed = true;
    }
  }
  ~MenuFontScope() {
    if (!changed) return;
    ZX_SetMenuFont(font);
    ZX_SetMenuFontSize(size);
    ZX_MenuFontChanged(-1);
  }

 private:
  std::int16_t font, size;
  bool changed = false;
};

// Throws when the host gives no menu. Every pop-up uses kPopupMenuId, which TrackMouse uses to
// remove it again.
ZMenu* NewPopupMenu(ZMenuDefProc procedure, void* editor) {
  ZMenu* menu = nullptr;
  ZX_NewMenuWithDefProc(procedure, nullptr, kPopupMenuId, 0, &menu);
  ThrowIfNull(menu);
  ZX_SetMenuRefCon(menu, reinterpret_cast<std::intptr_t>(editor));
  return menu;
}

}  // namespace

// Bit 1 fits horizontally and bit 2 vertically. With screen 5..1019 and menu 1000..1100, the menu
// moves left by 81 to 919..1019. A menu wider than the screen returns at once, before the vertical
// pass.
void FitMenuRect(Rect* menu, const Rect& screen, std::int16_t flags) {
  if (flags & 1) {
    if (Width(screen) < Width(*menu)) return;
    const Rect before = *menu;
    if (menu->left < screen.left) OffsetBy(menu, screen.left - menu->left, 0);
    if (before.right > screen.right) OffsetBy(menu, -(before.right - screen.right), 0);
  }
  if (flags & 2) {
    if (Height(screen) < Height(*menu)) return;
    const Rect before = *menu;
    if (menu->top < screen.top) OffsetBy(menu, 0, screen.top - menu->top);
    if (before.bottom > screen.bottom) OffsetBy(menu, 0, -(before.bottom - screen.bottom));
  }
}

// Flags each side where the menu reaches past the visible rectangle and narrows inner by
// kArrowStrip there; a menu taller than visible at both ends loses a strip at top and bottom.
std::int16_t MenuArrows(const Rect& menu, const Rect& visible, Rect* inner) {
  std::int16_t flags = 0;
  *inner = visible;
  if (menu.top < visible.top) {
    flags |= kArrowTop;
    inner->top = static_cast<std::int16_t>(inner->top + kArrowStrip);
  }
  if (menu.bottom > visible.bottom) {
    flags |= kArrowBottom;
    inner->bottom = static_cast<std::int16_t>(inner->bottom - kArrowStrip);
  }
  if (menu.left < visible.left) {
    flags |= kArrowLeft;
    inner->left = static_cast<std::int16_t>(inner->left + kArrowStrip);
  }
  if (menu.right > visible.right) {
    flags |= kArrowRight;
    inner->right = static_cast<std::int16_t>(inner->right - kArrowStrip);
  }
  return flags;
}

// Either handle is null if Open was never called or threw before creating it.
CTextPopupControlEditor::~CTextPopupControlEditor() {
  if (region) ZX_DisposeRgn(region);
  if (menu) ZX_DisposeMenu(menu);
}

void CTextPopupControlEditor::Open() {
  CControlEditor::Open();
  region = ZX_NewRgn();
  ThrowIfNull(region);
  menu = NewPopupMenu(&TextPopupMenuProc, this);
}

// Inset one pixel all round, then one more at the bottom; Bounds 0,0,20,100 gives 1,1,18,99.
void CTextPopupControlEditor::GetTextRect(Rect* rect) {
  *rect = Bounds();
  ZX_InsetRect(rect, 1, 1);
  rect->bottom = static_cast<std::int16_t>(rect->bottom - 1);
}

void CTextPopupControlEditor::GetTextColor(RGBColor* color) {
  GetForeColor(color);
}

void CTextPopupControlEditor::DrawSelf(const Rect* area) {
  DrawPlate(area);
  RGBColor text;
  GetTextColor(&text);
  ZX_RGBForeColor(&text);
  Rect r;
  GetTextRect(&r);
  DrawItemText(static_cast<std::int16_t>(GetStep() + 1), &r, true);
}

// Draws a step's text as a length-prefixed string. In the control it uses the view's style and is
// centred; in the menu the row is erased first, the current step is bold and the rest plain.
void CTextPopupControlEditor::DrawItemText(std::int16_t item, const Rect* rect, bool inView) {
  ZX_TextFont(font);
  ZX_TextSize(size);
  ZX_TextMode(1);
  const bool current = !inView && item == GetStep() + 1;
  ZX_TextFace(inView ? style : current ? 1 : 0);
  std::uint8_t text[256] = {};
  const int room = Width(*rect) - 6;
  if (BoundView()) {
    std::int16_t length = 255;
    BoundView()->ValueToText(StepToValue(item - 1), text, length);
    // While the text is too wide, asks for one character fewer than it now has, stopping at a
    // single character, so long values shrink until they fit within width minus 6.
    while (text[0] > 1 && ZX_StringWidth(text) > room) {
      length = static_cast<std::int16_t>(text[0] - 1);
      BoundView()->ValueToText(StepToValue(item - 1), text, length);
      text[0] = static_cast<std::uint8_t>(std::min<int>(text[0], length));
    }
  }
  FontInfo info;
  ZX_GetFontInfo(&info);
  int x = rect->left + 3;
  // Centring within room: a 40-pixel string in room 94 starts 27 pixels past left + 3.
  if (inView)
    x += (room - ZX_StringWidth(text)) / 2;
  else
    ZX_EraseRect(rect);
  ZX_MoveTo(static_cast<std::int16_t>(x), static_cast<std::int16_t>(rect->bottom - info.descent - 1));
  ZX_DrawString(text);
  ZX_TextFace(0);
}

// Measured in bold because the current item is drawn bold, so the menu is wide enough for it; 14
// pixels of width and 4 of height are padding.
void CTextPopupControlEditor::MeasureItem(std::int16_t item, std::int16_t* width, std::int16_t* height) {
  FontInfo info;
  ZX_TextFont(font);
  ZX_TextSize(size);
  ZX_TextFace(1);
  ZX_GetFontInfo(&info);
  std::uint8_t text[256] = {};
  if (BoundView()) BoundView()->ValueToText(StepToValue(item - 1), text, 255);
  *height = static_cast<std::int16_t>(info.ascent + info.descent + 4);
  *width = static_cast<std::int16_t>(ZX_StringWidth(text) + 14);
  ZX_TextFace(0);
}

// Counts at most 1000 steps; negative counts give an empty menu. The result holds the total height
// vertically and the widest row horizontally, and widest stays stored for ComputeMenuRect.
void CTextPopupControlEditor::ComputeMenuSize(Point* menuSize) {
  int total = 0;
  widest = 0;
  const std::int32_t steps = std::clamp<std::int32_t>(GetNumSteps(), 0, 1000);
  for (std::int16_t item = 1; item <= steps; ++item) {
    std::int16_t w = 0, h = 0;
    MeasureItem(item, &w, &h);
    widest = std::max(widest, w);
    // All rows use one font, so the last row's height stands for every row.
    itemHeight = h;
    total += h;
  }
  *menuSize = {static_cast<std::int16_t>(total), widest};
}

void CTextPopupControlEditor::ComputeMenuRect(Rect* rect, Point point, std::int16_t* fitFlags) {
  Point menuSize;
  ComputeMenuSize(&menuSize);
  rect->left = static_cast<std::int16_t>(point.h + 10);
  // Puts the pointer two thirds down the current step's row: step 2 with itemHeight 15 gives top v
  // - 40, so row 3 spans v - 10 to v + 5.
  rect->top = static_cast<std::int16_t>(point.v - (GetStep() * itemHeight + itemHeight * 2 / 3));
  rect->right = static_cast<std::int16_t>(rect->left + widest + 2);
  rect->bottom = static_cast<std::int16_t>(rect->top + menuSize.v);
  *fitFlags = 3;
}

Rect CTextPopupControlEditor::DesktopBounds() const {
  return DesktopRect();
}

// Turns the host's packed point and the computed menu rectangle into the visible frame returned to
// the host, and records itemArea, menuFrame, visibleArea and arrowFlags for drawing and scrolling.
void CTextPopupControlEditor::Place(Rect* menuRect, Point hitPoint) {
  const Point point = Unpacked(hitPoint);
  Rect menuArea;
  std::int16_t flags = 0;
  ComputeMenuRect(&menuArea, point, &flags);
  // The desktop, inset by 5, is fetched once and kept in screenArea for later pop-ups.
  if (RectIsEmpty(screenArea)) {
    screenArea = DesktopBounds();
    ZX_InsetRect(&screenArea, 5, 5);
  }
  const Rect& screen = screenArea;
  FitMenuRect(&menuArea, screen, flags);
  Rect vis;
  if (!RectsIntersect(menuArea, screen, &vis)) {
    // A menu fully off screen is fitted on both axes so at least part of it shows.
    vis = menuArea;
    FitMenuRect(&vis, screen, 3);
  }
  const int menuHeight = Height(menuArea), menuWidth = Width(menuArea);
  // When only a short stretch of screen lies below the frame's top, the menu moves up by its
  // height or a quarter of the screen height, whichever is less.
  if (Height(vis) <= menuHeight && 4 * (screen.bottom - vis.top) < screen.bottom &&
      screen.bottom - vis.top < menuHeight) {
    const int d = std::min(menuHeight, Height(screen) / 4);
    OffsetBy(&menuArea, 0, -d);
    vis.top = static_cast<std::int16_t>(vis.top - d);
    vis.bottom = std::min(vis.bottom, screen.bottom);
  }
  // A frame no wider than the menu is stretched to the menu width towards the side that has room,
  // then clipped to the screen below.
  if (Width(vis) <= menuWidth) {
    if (vis.left > screen.left)
      vis.left = static_cast<std::int16_t>(vis.right - menuWidth);
    else if (vis.right < screen.right)
      vis.right = static_cast<std::int16_t>(vis.left + menuWidth);
  }
  RectsIntersect(vis, screen, &vis);
  // A point below the visible part pulls the menu up; one above it or on its bottom edge does not.
  if (!ZX_PtInRect(point, &vis) && point.v > vis.bottom) {
    const int d = point.v - vis.bottom;
    OffsetBy(&menuArea, 0, -(d + 12));
    if (vis.top - (d + 12) > screen.top) OffsetBy(&vis, 0, -(d + 12));
  }
  // itemArea keeps the full, possibly off-screen, menu so scrolling can move it while menuFrame
  // stays put.
  arrowFlags = MenuArrows(menuArea, vis, &visibleArea);
  itemArea = menuArea;
  menuFrame = vis;
  *menuRect = vis;
}

// Items are numbered from 1: with itemArea.top 100 and itemHeight 15, item 3 spans 130 to 145.
Rect CTextPopupControlEditor::ItemRect(std::int16_t item) const {
  const int top = itemArea.top + (item - 1) * itemHeight;
  return {static_cast<std::int16_t>(top), itemArea.left, static_cast<std::int16_t>(top + itemHeight), itemArea.right};
}

void CTextPopupControlEditor::DrawItem(std::int16_t item, bool highlightedItem) {
  if (item <= 0) return;
  const Rect r = ItemRect(item);
  // A highlighted row swaps the menu text and background colours.
  ZX_RGBForeColor(highlightedItem ? &kMenuBack : &kMenuText);
  ZX_RGBBackColor(highlightedItem ? &kMenuText : &kMenuBack);
  DrawItemText(item, &r, false);
}

void CTextPopupControlEditor::DrawItemHighlighted(std::int16_t item) {
  DrawItem(item, true);
}

// Installs the overlay over the grown frame so views underneath are queued rather than drawn while
// the menu is up, then redraws the arrows and only rows that meet the visible area, clipped to it.
void CTextPopupControlEditor::DrawMenu(const Rect* area) {
  OpaqueGrafPort* port = nullptr;
  ZX_GetPort(&port);
  const Rect grown = Grown(menuFrame);
  FlushInvalidViews(port, &grown);
  DrawArrows(menuFrame, arrowFlags, area, &kMenuBack);
  Rect clip;
  if (!RectsIntersect(visibleArea, *area, &clip)) return;
  ZRegion* saved = ZX_NewRgn();
  ZX_GetClip(saved);
  ZX_ClipRect(&clip);
  const std::int32_t steps = std::clamp<std::int32_t>(GetNumSteps(), 0, 1000);
  for (std::int16_t item = 1; item <= steps; ++item)
    if (RectsIntersect(ItemRect(item), clip)) DrawItem(item, item == currentItem);
  ZX_SetClip(saved);
  ZX_DisposeRgn(saved);
}

// Scrolls when the pointer is past an edge of visibleArea. Sides of menuFrame that show an arrow
// are pushed out to the desktop edge as selected below, so the pointer can still scroll beyond the
// frame.
bool CTextPopupControlEditor::AutoScroll(Point point) {
  Rect sensitive = menuFrame;
  const Rect desktop = DesktopBounds();
  if ((arrowFlags & kArrowTop) && Height(menuFrame) >= Width(menuFrame)) sensitive.top = desktop.top;
  if (arrowFlags & kArrowBottom)
    sensitive.bottom = desktop.bottom;
  else if (arrowFlags & kArrowLeft)
    sensitive.left = desktop.left;
  if (arrowFlags & kArrowRight) sensitive.right = desktop.right;
  if (!ZX_PtInRect(point, &sensitive)) return false;
  int dh = 0, dv = 0;
  bool fast = false;
  if (point.v < visibleArea.top) {
    // The step is at most 16 and never more than the content hidden on that side: with 40 pixels
    // hidden above it scrolls 16, with 5 it scrolls 5, and with none it stops.
    dv = std::min(16, menuFrame.top - itemArea.top);
    // A pointer more than a strip width past the edge counts as fast and skips the delay in
    // ScrollMenu.
    fast = visibleArea.top - point.v > kArrowStrip;
  } else if (point.v >= visibleArea.bottom) {
    dv = std::max(-16, menuFrame.bottom - itemArea.bottom);
    fast = point.v - visibleArea.bottom > kArrowStrip;
  }
  if (point.h < visibleArea.left) {
    dh = std::min(16, menuFrame.left - itemArea.left);
    fast = fast || visibleArea.left - point.h > kArrowStrip;
  } else if (point.h >= visibleArea.right) {
    dh = std::max(-16, menuFrame.right - itemArea.right);
    fast = fast || point.h - visibleArea.right > kArrowStrip;
  }
  if (dh == 0 && dv == 0) return false;
  ScrollMenu(static_cast<std::int16_t>(dh), static_cast<std::int16_t>(dv), !fast);
  return true;
}

// Shifts the pixels and the item area together, recomputes which arrows show against the fixed
// frame and redraws the frame; the slow path pauses 10 ticks between steps.
void CTextPopupControlEditor::ScrollMenu(std::int16_t dh, std::int16_t dv, bool slow) {
  ZX_ScrollRect(&visibleArea, dh, dv, region);
  OffsetBy(&itemArea, dh, dv);
  arrowFlags = MenuArrows(itemArea, menuFrame, &visibleArea);
  DrawMenu(&menuFrame);
  if (slow) {
    std::int32_t ticks = 0;
    ZX_Delay(10, &ticks);
  }
}

void CTextPopupControlEditor::MenuMessage(std::int16_t message, Rect* menuRect, Point hitPoint, std::int16_t* item) {
  switch (message) {
    case kMenuDraw: DrawMenu(menuRect); break;
    case kMenuSize: {
      Point menuSize;
      ComputeMenuSize(&menuSize);
      ZX_SetMenuWidth(menu, menuSize.h);
      ZX_SetMenuHeight(menu, menuSize.v);
      break;
    }
    case kMenuPopUp: Place(menuRect, hitPoint); break;
    case kMenuQuery: *item = 0x7473; break;
    case kMenuChoose:
    case kMenuFind: {
      // Only choose may scroll; a scrolling step reports no item.
      const bool scrolled = message == kMenuChoose && AutoScroll(hitPoint);
      std::int16_t chosen = 0;
      if (!scrolled && ZX_PtInRect(hitPoint, &itemArea) && itemHeight > 0)
        chosen = static_cast<std::int16_t>((hitPoint.v - itemArea.top) / itemHeight + 1);
      if (message == kMenuChoose && chosen != currentItem) {
        const Rect newRect = ItemRect(chosen);
        // Only fully visible rows are redrawn, and a row only partly in view cannot be chosen.
        if (currentItem > 0 && RectContains(visibleArea, ItemRect(currentItem))) DrawItem(currentItem, false);
        if (chosen > 0 && !RectContains(visibleArea, newRect)) chosen = 0;
        if (chosen > 0) DrawItemHighlighted(chosen);
        currentItem = chosen;
      }
      *item = chosen;
      // Ticks the bound view on every choose message while the menu tracks.
      if (message == kMenuChoose && BoundView()) BoundView()->Tick(0);
      break;
    }
    // The host names the item to highlight; the previous one is drawn plain first.
    case kMenuHighlight:
      if (currentItem > 0) DrawItem(currentItem, false);
      currentItem = *item;
      if (currentItem > 0) DrawItemHighlighted(currentItem);
      break;
    default: break;
  }
}

// Only a real click while the button is down opens the menu; synthesized clicks go to the base
// class. The control stays highlighted while the menu is up.
bool CTextPopupControlEditor::TrackMouse(const EventRecord* event, bool synthesized) {
  if (!ZX_Button()) return false;
  if (synthesized) return CControlEditor::TrackMouse(event, synthesized);
  SetHighlight(true);
  ZX_InsertMenu(menu, -1);
  const std::int16_t current = static_cast<std::int16_t>(GetStep() + 1);
  std::int32_t result = 0;
  {
    // The font scope ends before the menu is deleted, so the host font is back by then.
    MenuFontScope fonts;
    ZX_CalcMenuSize(menu);
    Point where = event->where;
    ZX_LocalToGlobal(&where);
    // Reset so the first choose message highlights its row instead of redrawing a stale one.
    currentItem = 0;
    result = ZX_PopUpMenuSelect(menu, where.v, where.h, current);
  }
  ZX_DeleteMenu(kPopupMenuId);
  // The result holds the menu ID in its upper 16 bits and the item in its lower 16; steps are item
  // minus one.
  const auto chosen = static_cast<std::int16_t>(result & 0xFFFF);
  if ((result >> 16) == kPopupMenuId && chosen > 0 && chosen != current) {
    SetStep(chosen - 1);
    ValueChanged();
  }
  SetHighlight(false);
  // Removes the overlay and draws every view queued while the menu covered it.
  FlushInvalidViews(nullptr, nullptr);
  return true;
}

// lastDrawnStep skips a redraw when the step is unchanged; a change is drawn at once through
// Update.
void CTextPopupControlEditor::ValueChanged() {
  const auto step = static_cast<std::int16_t>(GetStep());
  if (step != lastDrawnStep) Update(&Bounds());
  lastDrawnStep = step;
}

void CTextPopupControlEditor::RangeChanged() {
  // Unlike ValueChanged, a range change only queues the bounds and leaves lastDrawnStep as it is.
  if (static_cast<std::int16_t>(GetStep()) != lastDrawnStep) InvalidateBounds();
}

// View popup.

CViewPopupControlEditor::~CViewPopupControlEditor() {
  // Editors still attached to a bound view are detached before the dialog that holds them is
  // deleted.
  if (region) ZX_DisposeRgn(region);
  if (menu) ZX_DisposeMenu(menu);
  for (CControlEditor* editor : editors)
    if (editor && editor->BoundView()) editor->BoundView()->DetachEditor(editor);
  delete dialog;
}

// The description list is a dialog ID then up to four four-character editor IDs, with nothing
// after them.
void CViewPopupControlEditor::ReadDescription(DescriptionCursor& cursor) {
  CControlEditor::ReadDescription(cursor);
  DescriptionList list = cursor.NextList();
  dialogId = static_cast<std::int16_t>(list.TakeInteger());
  for (int i = 0; i < 4 && !list.AtEnd(); ++i) editorIds[i] = list.TakeFourChar();
  list.ExpectEnd();
}

// Creates and opens the dialog, then looks up each editor ID. IDs that match nothing or name a
// view that is not an editor leave a null entry.
void CViewPopupControlEditor::Load() {
  dialog = new CDialogView(dialogId);
  dialog->Open();
  for (int i = 0; i < 4; ++i) {
    editors[i] = dynamic_cast<CControlEditor*>(dialog->FindSubViewByID(editorIds[i]));
    // Editors start detached and are attached to the bound control only during TrackMouse.
    if (editors[i] && editors[i]->BoundView()) editors[i]->BoundView()->DetachEditor(editors[i]);
  }
  CControlEditor::Load();
}

void CViewPopupControlEditor::Open() {
  CControlEditor::Open();
  region = ZX_NewRgn();
  ThrowIfNull(region);
  menu = NewPopupMenu(&ViewPopupMenuProc, this);
}

// The dialog's height goes in the vertical field and its width in the horizontal one.
Point CViewPopupControlEditor::GetPopupSize() {
  const Rect& b = dialog->Bounds();
  return {static_cast<std::int16_t>(Height(b)), static_cast<std::int16_t>(Width(b))};
}

// Shifts the dialog so the first editor's centre lands on the pointer: a centre 40 right of the
// dialog's left edge puts the menu's left 40 left of the point.
void CViewPopupControlEditor::ComputeMenuRect(Rect* rect, Point point) {
  const Point popupSize = GetPopupSize();
  int left = point.h, top = point.v;
  if (editors[0]) {
    const Point center = editors[0]->GetCenter();
    left -= center.h - dialog->Bounds().left;
    top -= center.v - dialog->Bounds().top;
  }
  *rect = {static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
           static_cast<std::int16_t>(top + popupSize.v), static_cast<std::int16_t>(left + popupSize.h)};
}

// Scrolls in steps of at most 16 pixels while the pointer is inside the frame but past
// visibleArea, with no fast or slow mode.
bool CViewPopupControlEditor::AutoScroll(Point point) {
  if (!ZX_PtInRect(point, &menuFrame)) return false;
  int dh = 0, dv = 0;
  if (point.v < visibleArea.top) dv = std::min(16, menuFrame.top - itemArea.top);
  if (point.v >= visibleArea.bottom) dv = std::max(-16, menuFrame.bottom - itemArea.bottom);
  if (point.h < visibleArea.left) dh = std::min(16, menuFrame.left - itemArea.left);
  if (point.h >= visibleArea.right) dh = std::max(-16, menuFrame.right - itemArea.right);
  if (dh == 0 && dv == 0) return false;
  ScrollMenu(static_cast<std::int16_t>(dh), static_cast<std::int16_t>(dv));
  return true;
}

// Moves the dialog with the content and limits it to the new visible area. Unchanged arrows let
// only the exposed strip be redrawn; a change repaints the whole frame.
void CViewPopupControlEditor::ScrollMenu(std::int16_t dh, std::int16_t dv) {
  ZX_ScrollRect(&visibleArea, dh, dv, region);
  OffsetBy(&itemArea, dh, dv);
  dialog->Offset(dh, dv);
  const std::int16_t before = arrowFlags;
  arrowFlags = MenuArrows(itemArea, menuFrame, &visibleArea);
  dialog->SetLimitRect(&visibleArea);
  Rect exposed;
  ZX_GetRegionBounds(region, &exposed);
  DrawMenu(before == arrowFlags ? &exposed : &menuFrame);
  std::int32_t ticks = 0;
  ZX_Delay(4, &ticks);
}

void CViewPopupControlEditor::DrawMenu(const Rect* area) {
  // No port means the first draw of this pop-up: the dialog is placed at the content origin and
  // given the menu port, and the overlay is installed. TrackMouse clears the port so the next
  // pop-up does this again.
  if (!dialog->GetPort()) {
    dialog->MoveTo(itemArea.left, itemArea.top);
    dialog->SetLimitRect(&visibleArea);
    OpaqueGrafPort* port = nullptr;
    ZX_GetPort(&port);
    dialog->SetPort(port);
    const Rect grown = Grown(menuFrame);
    FlushInvalidViews(port, &grown);
  }
  RGBColor back;
  ZX_GetBackColor(&back);
  DrawArrows(menuFrame, arrowFlags, area, &back);
  RGBColor saved;
  ZX_GetForeColor(&saved);
  // The dialog draws with the pop-up text colour; the caller's colour is restored after.
  ZX_RGBForeColor(&kViewPopupText);
  dialog->Update(area);
  ZX_RGBForeColor(&saved);
}

void CViewPopupControlEditor::MenuMessage(std::int16_t message, Rect* menuRect, Point hitPoint, std::int16_t* item) {
  switch (message) {
    case kMenuDraw: DrawMenu(menuRect); break;
    case kMenuSize: {
      const Point popupSize = GetPopupSize();
      ZX_SetMenuWidth(menu, popupSize.h);
      ZX_SetMenuHeight(menu, popupSize.v);
      break;
    }
    case kMenuPopUp: {
      const Point point = Unpacked(hitPoint);
      Rect menuArea;
      ComputeMenuRect(&menuArea, point);
      const ZDevice* device = nullptr;
      Rect screen{};
      // Chooses the device whose rectangle, copied from its record, contains the point; throws if
      // no device does.
      for (ZDevice* d = ZX_GetDeviceList(); d; d = ZX_GetNextDevice(d)) {
        Rect r;
        std::memcpy(&r, reinterpret_cast<const unsigned char*>(d) + 34, sizeof r);
        if (ZX_PtInRect(point, &r)) {
          device = d;
          screen = r;
          break;
        }
      }
      ThrowIfNull(device);
      ZX_InsetRect(&screen, 5, 5);
      Rect vis;
      if (!RectsIntersect(menuArea, screen, &vis)) {
        vis = menuArea;
        if (vis.left < screen.left) OffsetBy(&vis, screen.left - vis.left, 0);
        if (vis.right > screen.right) OffsetBy(&vis, screen.right - vis.right, 0);
        if (vis.top < screen.top) OffsetBy(&vis, 0, screen.top - vis.top);
        if (vis.bottom > screen.bottom) OffsetBy(&vis, 0, screen.bottom - vis.bottom);
      }
      // As in the text editor, a clipped frame grows back to the menu size towards the side with
      // room; unlike it, there is no upward shift.
      if (Height(vis) < Height(menuArea)) {
        if (vis.top > screen.top)
          vis.top = static_cast<std::int16_t>(vis.bottom - Height(menuArea));
        else if (vis.bottom < screen.bottom)
          vis.bottom = static_cast<std::int16_t>(vis.top + Height(menuArea));
      }
      if (Width(vis) < Width(menuArea)) {
        if (vis.left > screen.left)
          vis.left = static_cast<std::int16_t>(vis.right - Width(menuArea));
        else if (vis.right < screen.right)
          vis.right = static_cast<std::int16_t>(vis.left + Width(menuArea));
      }
      RectsIntersect(vis, screen, &vis);
      arrowFlags = MenuArrows(menuArea, vis, &visibleArea);
      itemArea = menuArea;
      menuFrame = vis;
      *menuRect = vis;
      break;
    }
    case kMenuChoose:
    case kMenuFind: {
      AutoScroll(hitPoint);
      // The hit becomes a mouse-down carrying kSynthesizedClickMessage so editors in the dialog
      // route it through TrackMouse's synthesized path.
      EventRecord click{};
      click.what = kMouseDownEvent;
      click.message = static_cast<std::uint32_t>(kSynthesizedClickMessage);
      click.when = ZxTickCount();
      click.where = hitPoint;
      click.modifiers = kButtonStateModifier;
      RGBColor saved;
      ZX_GetForeColor(&saved);
      ZX_RGBForeColor(&kViewPopupText);
      // Clicks before the first draw are dropped, since the dialog has no port yet.
      if (dialog->GetPort()) dialog->MouseDown(&click);
      ZX_RGBForeColor(&saved);
      *item = 0;
      if (BoundView()) BoundView()->Tick(0);
      break;
    }
    default: break;
  }
}

// Unlike the text editor it takes no highlight and ignores the pop-up result.
bool CViewPopupControlEditor::TrackMouse(const EventRecord* event, bool synthesized) {
  if (!ZX_Button()) return false;
  if (synthesized) return CControlEditor::TrackMouse(event, synthesized);
  ZX_InsertMenu(menu, -1);
  {
    MenuFontScope fonts;
    ZX_CalcMenuSize(menu);
    Point where = event->where;
    ZX_LocalToGlobal(&where);
    CControlView* bound = BoundView();
    // Attached only for the duration of the pop-up; afterwards only editors still bound to this
    // control are detached.
    if (bound)
      for (CControlEditor* editor : editors)
        if (editor) bound->AttachEditor(editor);
    ZX_PopUpMenuSelect(menu, where.v, where.h, 0);
    if (bound)
      for (CControlEditor* editor : editors)
        if (editor && editor->BoundView() == bound) bound->DetachEditor(editor);
  }
  ZX_DeleteMenu(kPopupMenuId);
  // Clearing the port makes the next DrawMenu set the dialog up again.
  dialog->SetPort(nullptr);
  FlushInvalidViews(nullptr, nullptr);
  return true;
}

}  // namespace hostlib
