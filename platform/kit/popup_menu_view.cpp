/*
 * Lays out and paints a pop-up list from a PopupMenuRequest. The constructor fixes the geometry
 * once: rows per column, a row height from the pixel font, and columnLefts holding each column's
 * left edge plus the right edge of the last column. entryRect and entryAt map between indices and
 * points with that table. Only the hover index changes after construction: setHovered and
 * moveHover keep it on a selectable entry or at -1, and draw paints the highlight from it.
 */
#include "platform/kit/popup_menu_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/kit/draw_context.h"

namespace kit {

namespace {

constexpr CCoord kBorder = 1;
constexpr CCoord kRowPadding = 6;
constexpr CCoord kCheckWidth = 16;  // the check mark's place before every title
constexpr CCoord kTextRightPadding = 12;

// The colours are fixed here, and only the font comes from the request.
constexpr CColor kBackColor{238, 238, 238, 255};
constexpr CColor kBorderColor{90, 90, 90, 255};
constexpr CColor kTextColor{20, 20, 20, 255};
constexpr CColor kDisabledTextColor{150, 150, 150, 255};
constexpr CColor kSeparatorColor{170, 170, 170, 255};
constexpr CColor kHoverColor{48, 96, 176, 255};
constexpr CColor kHoverTextColor{255, 255, 255, 255};

// An itemsPerColumn of zero or less means a single column of all entries. A limit above the count
// is cut to the count, so no column has empty rows; 5 entries with itemsPerColumn 3 give 3 rows.
std::int32_t rowsPerColumn(const PopupMenuRequest& request) {
  const auto count = static_cast<std::int32_t>(request.entries.size());
  return request.itemsPerColumn > 0 ? std::min(count, request.itemsPerColumn) : count;
}

}  // namespace

PopupMenuView::PopupMenuView(PopupMenuRequest menu)
    : CView(CRect()), request(std::move(menu)), rows(rowsPerColumn(request)) {
  const PixelFont& font = PixelFont::forSize(request.font.getSize());
  rowHeight = font.lineHeight() + kRowPadding;
  const std::int32_t count = getNbEntries();
  // Rounds up: 5 entries in 3 rows take 2 columns, and the second holds entries 3 and 4. No
  // entries give zero rows and zero columns.
  const std::int32_t columns = rows > 0 ? (count + rows - 1) / rows : 0;
  columnLefts.push_back(kBorder);
  for (std::int32_t column = 0; column < columns; ++column) {
    int widest = 0;
    // Separators add no width, so a column of only separators is as wide as the check place plus
    // padding.
    for (std::int32_t i = column * rows; i < std::min(count, (column + 1) * rows); ++i)
      if (!request.entries[static_cast<std::size_t>(i)].separator)
        widest = std::max(widest, font.textWidth(request.entries[static_cast<std::size_t>(i)].title));
    CCoord width = kCheckWidth + widest + kTextRightPadding;
    // Only a single-column list is widened, to the anchor's width less a border on each side.
    if (columns == 1) width = std::max(width, request.anchor.getWidth() - 2 * kBorder);
    columnLefts.push_back(columnLefts.back() + width);
  }
  // One column 100 wide and 4 rows of 20 give a 102 by 82 view, with one pixel of border on every
  // side.
  size = CRect(0, 0, columnLefts.back() + kBorder, rows * rowHeight + 2 * kBorder);
  mouseableArea = size;
  // The entry the list opens on is highlighted only if it is selectable.
  setHovered(request.current);
}

CRect PopupMenuView::entryRect(std::int32_t index) const noexcept {
  if (index < 0 || index >= getNbEntries()) return CRect();
  // Entries fill each column top to bottom: with 3 rows, index 4 is in column 1, row 1.
  const std::int32_t column = index / rows;
  const CCoord top = kBorder + (index % rows) * rowHeight;
  return CRect(columnLefts[static_cast<std::size_t>(column)], top, columnLefts[static_cast<std::size_t>(column) + 1],
               top + rowHeight);
}

std::int32_t PopupMenuView::entryAt(const CPoint& where) const noexcept {
  if (rows == 0 || where.y < kBorder || where.y >= kBorder + rows * rowHeight) return -1;
  // upper_bound finds the first left edge beyond x, so the column before it holds x. A point left
  // of the border gives -1 and one at or past the last right edge gives the column count, and both
  // are rejected below.
  const auto column = std::upper_bound(columnLefts.begin(), columnLefts.end(), where.x) - columnLefts.begin() - 1;
  if (column < 0 || column >= getNbColumns()) return -1;
  const auto row = static_cast<std::int32_t>((where.y - kBorder) / rowHeight);
  const std::int32_t index = static_cast<std::int32_t>(column) * rows + row;
  // The last column may be short, so a point below its final entry hits nothing.
  return index < getNbEntries() ? index : -1;
}

bool PopupMenuView::isSelectable(std::int32_t index) const noexcept {
  if (index < 0 || index >= getNbEntries()) return false;
  const PopupMenuEntry& entry = request.entries[static_cast<std::size_t>(index)];
  return entry.enabled && !entry.separator;
}

void PopupMenuView::setHovered(std::int32_t index) {
  const std::int32_t next = isSelectable(index) ? index : -1;
  // An unchanged hover causes no redraw.
  if (next == hovered) return;
  hovered = next;
  setDirty(true);
}

void PopupMenuView::moveHover(std::int32_t step) {
  const std::int32_t count = getNbEntries();
  if (count == 0 || step == 0) return;
  const std::int32_t direction = step > 0 ? 1 : -1;
  // Starting just outside the list makes the first step land on entry 0 going down, or on the last
  // entry going up.
  std::int32_t index = hovered >= 0 ? hovered : (direction > 0 ? -1 : count);
  // Each unit of step moves to the next selectable entry: from entry 0 with entry 1 disabled, a
  // step of 2 passes 1 and lands on 2, then on 3.
  for (std::int32_t remaining = step * direction; remaining > 0; --remaining) {
    // At most one full round per step: a list with nothing selectable keeps no highlight.
    std::int32_t tries = 0;
    do {
      // Wraps both ways. The added count keeps the remainder of a negative index from staying
      // negative, so -1 becomes count - 1.
      index = ((index + direction) % count + count) % count;
    } while (!isSelectable(index) && ++tries < count);
    if (!isSelectable(index)) return;
  }
  setHovered(index);
}

// The whole list is repainted: the bordered background first, then each entry in its own
// rectangle.
void PopupMenuView::draw(CDrawContext* context) {
  context->setFillColor(kBackColor);
  context->setFrameColor(kBorderColor);
  context->setLineWidth(1);
  context->drawRect(size, kDrawFilledAndStroked);
  context->setFont(&request.font);
  for (std::int32_t i = 0; i < getNbEntries(); ++i) {
    const PopupMenuEntry& entry = request.entries[static_cast<std::size_t>(i)];
    const CRect area = entryRect(i);
    if (entry.separator) {
      // The middle is floored to a whole pixel so the aliased one-pixel line stays sharp.
      const CCoord middle = area.top + std::floor(area.getHeight() / 2);
      context->setDrawMode(kAliasing);
      context->setFrameColor(kSeparatorColor);
      context->drawLine(CPoint(area.left + 4, middle), CPoint(area.right - 5, middle));
      continue;
    }
    const bool highlighted = i == hovered;
    if (highlighted) {
      context->setFillColor(kHoverColor);
      context->drawRect(area, kDrawFilled);
    }
    // Only selectable entries can be hovered, so highlighted text never uses the disabled colour.
    const CColor textColor = highlighted ? kHoverTextColor : entry.enabled ? kTextColor : kDisabledTextColor;
    // The tick is three points inside the kCheckWidth space before the title, drawn in the text
    // colour so it turns white on the highlight. The width goes back to 1 afterwards for the
    // separators that follow.
    if (entry.checked) {
      const CCoord middle = area.top + area.getHeight() / 2;
      context->setDrawMode(kAntiAliasing);
      context->setLineWidth(1.5);
      context->setFrameColor(textColor);
      context->moveTo(CPoint(area.left + 4, middle));
      context->lineTo(CPoint(area.left + 7, middle + 3));
      context->lineTo(CPoint(area.left + 12, middle - 4));
      context->setLineWidth(1);
    }
    context->setFontColor(textColor);
    CRect text = area;
    text.left += kCheckWidth;
    context->drawString(entry.title.c_str(), text, kLeftText);
  }
  setDirty(false);
}

bool PopupMenuView::isTypeOf(const char* type) const {
  return sameType(type, "PopupMenuView") || CView::isTypeOf(type);
}

}  // namespace kit
