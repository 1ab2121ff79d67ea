// Control editors that open a host pop-up menu when clicked: one listing every step of the bound
// control, and one showing a whole dialog of further editors for the same control. Both draw their
// menus through the library's menu procedure, place them on the screen and scroll them while the
// mouse rests on an arrow strip.
#pragma once

#include <cstdint>

#include "hostlib/views/control_editor.h"
#include "hostlib/views/item_list_view.h"

namespace hostlib {

inline constexpr std::int16_t kPopupMenuId = 1000;
inline constexpr std::int16_t kArrowBottom = 1;
inline constexpr std::int16_t kArrowTop = 2;
inline constexpr std::int16_t kArrowRight = 4;
inline constexpr std::int16_t kArrowLeft = 8;
inline constexpr int kArrowStrip = 12;

// Moves `menu` into `screen` along the axes the flags name (1 horizontal, 2 vertical); a screen
// smaller than the menu ends the fit.
void FitMenuRect(Rect* menu, const Rect& screen, std::int16_t flags);
// Arrow flags for a menu that shows `visible` of `menu`, and the visible part less the strips.
std::int16_t MenuArrows(const Rect& menu, const Rect& visible, Rect* inner);

class CTextPopupControlEditor : public CControlEditor {
 public:
  ~CTextPopupControlEditor() override;

  virtual void GetTextRect(Rect* rect);
  virtual void GetTextColor(RGBColor* color);
  virtual void DrawItemText(std::int16_t item, const Rect* rect, bool inView);
  virtual void ComputeMenuSize(Point* size);
  virtual void ComputeMenuRect(Rect* rect, Point point, std::int16_t* fitFlags);
  virtual void DrawItemHighlighted(std::int16_t item);
  virtual void MeasureItem(std::int16_t item, std::int16_t* width, std::int16_t* height);
  virtual bool AutoScroll(Point point);
  virtual void ScrollMenu(std::int16_t dh, std::int16_t dv, bool slow);

  void Open() override;
  bool TrackMouse(const EventRecord* event, bool synthesized) override;
  void DrawSelf(const Rect* area) override;
  void ValueChanged() override;
  void RangeChanged() override;

  // The menu procedure's work, by message.
  void MenuMessage(std::int16_t message, Rect* menuRect, Point hitPoint, std::int16_t* item);
  const Rect& ItemArea() const noexcept { return itemArea; }
  const Rect& VisibleArea() const noexcept { return visibleArea; }
  const Rect& MenuFrame() const noexcept { return menuFrame; }
  std::int16_t ArrowFlags() const noexcept { return arrowFlags; }
  std::int16_t ItemHeight() const noexcept { return itemHeight; }

 private:
  void Place(Rect* menuRect, Point hitPoint);
  void DrawMenu(const Rect* area);
  void DrawItem(std::int16_t item, bool highlightedItem);
  Rect ItemRect(std::int16_t item) const;
  Rect DesktopBounds() const;

  std::int16_t lastDrawnStep = -1;
  std::int16_t font = 3, size = 9, style = 0;
  std::int16_t itemHeight = 0;
  std::int16_t widest = 0;
  Rect itemArea{}, visibleArea{}, menuFrame{}, screenArea{};
  std::int16_t arrowFlags = 0;
  std::int16_t currentItem = 0;
  ZRegion* region = nullptr;
  ZMenu* menu = nullptr;
};

class CViewPopupControlEditor : public CControlEditor {
 public:
  ~CViewPopupControlEditor() override;

  virtual Point GetPopupSize();
  virtual void ComputeMenuRect(Rect* rect, Point point);
  virtual bool AutoScroll(Point point);
  virtual void ScrollMenu(std::int16_t dh, std::int16_t dv);

  void Open() override;
  void Load() override;
  bool TrackMouse(const EventRecord* event, bool synthesized) override;
  void DrawSelf(const Rect* area) override { DrawBackground(area); }
  void ReadDescription(DescriptionCursor& cursor) override;

  void MenuMessage(std::int16_t message, Rect* menuRect, Point hitPoint, std::int16_t* item);
  CDialogView* Dialog() const noexcept { return dialog; }
  CControlEditor* KeptEditor(int i) const noexcept { return editors[i]; }

 private:
  void DrawMenu(const Rect* area);

  Rect itemArea{}, visibleArea{}, menuFrame{};
  std::int16_t arrowFlags = 0;
  ZRegion* region = nullptr;
  CDialogView* dialog = nullptr;
  CControlEditor* editors[4] = {};
  ZMenu* menu = nullptr;
  std::int16_t dialogId = 0;
  std::uint32_t editorIds[4] = {kNoViewId, kNoViewId, kNoViewId, kNoViewId};
};

}  // namespace hostlib
