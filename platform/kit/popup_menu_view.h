// The list of an option menu's pop-up, drawn by the kit itself so that it looks the same on every
// window system: the entries in columns of itemsPerColumn, a check mark on checked entries, greyed
// disabled ones, separator lines and a highlight on the hovered entry. The view sits at (0, 0) and is
// as large as the list needs; whoever shows it feeds the pointer in through entryAt and setHovered.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kit/platform_window.h"
#include "platform/kit/view.h"

namespace kit {

class PopupMenuView : public CView {
 public:
  // Rows as high as the font's line plus padding; a single column is at least as wide as the anchor.
  explicit PopupMenuView(PopupMenuRequest request);

  const PopupMenuRequest& getRequest() const noexcept { return request; }
  std::int32_t getNbEntries() const noexcept { return static_cast<std::int32_t>(request.entries.size()); }
  std::int32_t getNbColumns() const noexcept { return static_cast<std::int32_t>(columnLefts.size()) - 1; }
  std::int32_t getRowsPerColumn() const noexcept { return rows; }

  // In the view's coordinates; empty for an index out of range.
  CRect entryRect(std::int32_t index) const noexcept;
  // The entry under where, selectable or not; -1 for none.
  std::int32_t entryAt(const CPoint& where) const noexcept;
  // Enabled and not a separator.
  bool isSelectable(std::int32_t index) const noexcept;

  // The highlighted entry; anything not selectable clears the highlight. Opens on the current entry.
  void setHovered(std::int32_t index);
  std::int32_t getHovered() const noexcept { return hovered; }
  // Moves the highlight by step selectable entries, wrapping round; from nothing, the first or last.
  void moveHover(std::int32_t step);

  void draw(CDrawContext* context) override;

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new PopupMenuView(*this); }

 private:
  PopupMenuRequest request;
  std::int32_t rows = 0;
  CCoord rowHeight = 0;
  std::vector<CCoord> columnLefts;  // one more than there are columns: the right edge of the last
  std::int32_t hovered = -1;
};

}  // namespace kit
