/*
 * Implements menu entries and the option menu control. Entries are held in a vector of shared
 * items, and every change to the list calls updateRange so that vmin and vmax span 0 to count - 1
 * and the value, the current index, is clamped into that span. popup builds a request from the
 * entries, runs it modally on the frame's platform window, and applies an acceptable choice inside
 * one edit; the mouse and key handlers only call popup.
 */
#include "platform/kit/option_menu.h"

#include <cmath>

#include "platform/kit/frame.h"

CMenuItem::CMenuItem(const char* title, std::int32_t flags) : title(title ? title : ""), flags(flags) {
  // A title is checked for "-" only here; a later setTitle("-") does not make an entry a
  // separator.
  if (this->title == "-") this->flags |= kSeparator;
}

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background,
                         CBitmap* bgWhenClick, std::int32_t style)
    : CParamDisplay(size, background, style), bgWhenClick(bgWhenClick) {
  setListener(listener);
  setTag(tag);
  setWantsFocus(true);
  updateRange();
}

void COptionMenu::updateRange() {
  vmin = 0.0f;
  // With no entries the range is 0..0, so the value becomes 0 while getCurrentIndex still reports
  // -1.
  vmax = items.empty() ? 0.0f : static_cast<float>(items.size() - 1);
  bounceValue();
}

CMenuItem* COptionMenu::addEntry(const char* title, std::int32_t index, std::int32_t itemFlags) {
  auto item = makeOwned<CMenuItem>(title, itemFlags);
  // An index of -1, or one past the last entry, appends the entry.
  const auto position = index < 0 || index > getNbEntries() ? items.end() : items.begin() + index;
  CMenuItem* added = item.get();
  items.insert(position, std::move(item));
  updateRange();
  setDirty(true);
  return added;
}

CMenuItem* COptionMenu::getEntry(std::int32_t index) const noexcept {
  return index >= 0 && index < getNbEntries() ? items[static_cast<std::size_t>(index)].get() : nullptr;
}

bool COptionMenu::removeEntry(std::int32_t index) {
  if (!getEntry(index)) return false;
  items.erase(items.begin() + index);
  updateRange();
  setDirty(true);
  return true;
}

bool COptionMenu::removeAllEntry() {
  items.clear();
  updateRange();
  setDirty(true);
  return true;
}

bool COptionMenu::setCurrent(std::int32_t index) {
  if (!getEntry(index)) return false;
  // The listener is not told; only popup reports a choice.
  value = static_cast<float>(index);
  return true;
}

std::int32_t COptionMenu::getCurrentIndex() const noexcept {
  // The value is rounded, so 1.6 gives entry 2.
  return items.empty() ? -1 : static_cast<std::int32_t>(std::lround(value));
}

bool COptionMenu::checkEntry(std::int32_t index, bool state) {
  CMenuItem* item = getEntry(index);
  if (!item) return false;
  item->setChecked(state);
  return true;
}

bool COptionMenu::checkEntryAlone(std::int32_t index) {
  if (!getEntry(index)) return false;
  // Every other entry is unchecked.
  for (std::int32_t i = 0; i < getNbEntries(); ++i) checkEntry(i, i == index);
  return true;
}

bool COptionMenu::popup() {
  const SharedPointer<CFrame> frame(getFrame());
  if (!frame || !frame->getPlatformWindow()) return false;
  // Holding references keeps this control and its frame alive while the modal pop-up runs.
  const SharedPointer<COptionMenu> keep(this);
  kit::PopupMenuRequest request;
  request.current = getCurrentIndex();
  request.itemsPerColumn = itemsPerColumn;
  request.anchor = getViewSizeInFrame();
  request.font = font;
  for (std::int32_t i = 0; i < getNbEntries(); ++i) {
    const CMenuItem& item = *items[static_cast<std::size_t>(i)];
    request.entries.push_back({item.getTitle(), item.isEnabled(),
                               item.isChecked() || ((style & kCheckStyle) && i == request.current),
                               item.isSeparator()});
  }
  // Setting the flag and requesting a redraw lets draw show the clicked background while the
  // pop-up is open.
  popupOpen = true;
  invalid();
  // -1: no window, or nothing chosen.
  const std::int32_t choice =
      frame->getPlatformWindow() ? frame->getPlatformWindow()->runPopupMenu(request).value_or(-1) : -1;
  popupOpen = false;
  invalid();
  const CMenuItem* chosen = choice >= 0 ? getEntry(choice) : nullptr;
  // A disabled entry, a separator or an out-of-range index leaves the value unchanged and makes
  // popup return false.
  if (!chosen || !chosen->isEnabled() || chosen->isSeparator()) return false;
  lastResult = choice;
  beginEdit();
  setCurrent(choice);
  valueChanged();
  endEdit();
  return true;
}

void COptionMenu::draw(CDrawContext* context) {
  if (!(style & kNoDrawStyle)) {
    if (popupOpen && bgWhenClick)
      bgWhenClick->draw(context, size, backOffset);
    else
      drawBackground(context);
    if (!(style & kNoTextStyle))
      if (const CMenuItem* current = getCurrent()) drawText(context, current->getTitle());
  }
  setDirty(false);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  popup();
  // The pop-up runs modally inside this call, so no move or up events are needed afterwards.
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

std::int32_t COptionMenu::onKeyDown(VstKeyCode& keyCode) {
  if (keyCode.virt != VKEY_RETURN && keyCode.virt != VKEY_ENTER && keyCode.virt != VKEY_SPACE) return kKeyNotHandled;
  popup();
  return kKeyHandled;
}

bool COptionMenu::isTypeOf(const char* type) const {
  return kit::sameType(type, "COptionMenu") || CParamDisplay::isTypeOf(type);
}

CView* COptionMenu::newCopy() const {
  auto* copy = new COptionMenu(*this);
  // Entries are the copy's own.
  for (auto& item : copy->items) item = makeOwned<CMenuItem>(*item);
  return copy;
}
