// A menu control: a list of entries, one of them current (the value is its index). A left click (or
// Return, Enter or Space while focused) opens the list as a modal pop-up through the frame's window;
// choosing an entry makes it current and tells the listener inside one edit. With kCheckStyle the
// pop-up marks the current entry; with kNoTextStyle the control shows no title, with kNoDrawStyle it
// draws nothing at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/param_display.h"

class CMenuItem : public CBaseObject {
 public:
  enum Flags : std::int32_t { kNoFlags = 0, kDisabled = 1 << 0, kChecked = 1 << 1, kSeparator = 1 << 2 };

  explicit CMenuItem(const char* title, std::int32_t flags = kNoFlags);

  void setTitle(const char* newTitle) { title = newTitle ? newTitle : ""; }
  const char* getTitle() const noexcept { return title.c_str(); }
  bool isEnabled() const noexcept { return !(flags & kDisabled); }
  void setEnabled(bool state) { flags = state ? flags & ~kDisabled : flags | kDisabled; }
  bool isChecked() const noexcept { return flags & kChecked; }
  void setChecked(bool state) { flags = state ? flags | kChecked : flags & ~kChecked; }
  bool isSeparator() const noexcept { return flags & kSeparator; }

 private:
  std::string title;
  std::int32_t flags;
};

class COptionMenu : public CParamDisplay {
 public:
  COptionMenu(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background = nullptr,
              CBitmap* bgWhenClick = nullptr, std::int32_t style = 0);

  // At index, or at the end with -1; the title "-" makes a separator.
  CMenuItem* addEntry(const char* title, std::int32_t index = -1, std::int32_t itemFlags = CMenuItem::kNoFlags);
  CMenuItem* addSeparator() { return addEntry("-"); }
  CMenuItem* getEntry(std::int32_t index) const noexcept;
  std::int32_t getNbEntries() const noexcept { return static_cast<std::int32_t>(items.size()); }
  bool removeEntry(std::int32_t index);
  bool removeAllEntry();
  // Makes the entry current: the value becomes its index.
  bool setCurrent(std::int32_t index);
  std::int32_t getCurrentIndex() const noexcept;
  CMenuItem* getCurrent() const noexcept { return getEntry(getCurrentIndex()); }
  bool checkEntry(std::int32_t index, bool state);
  bool checkEntryAlone(std::int32_t index);
  // How the pop-up breaks the list into columns; -1 for one column.
  void setNbItemsPerColumn(std::int32_t count) { itemsPerColumn = count; }
  std::int32_t getNbItemsPerColumn() const noexcept { return itemsPerColumn; }
  // The entry chosen last, -1 before any choice.
  std::int32_t getLastResult() const noexcept { return lastResult; }

  // Shows the pop-up now; true when an entry was chosen.
  bool popup();
  bool isPopupOpen() const noexcept { return popupOpen; }

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  std::int32_t onKeyDown(VstKeyCode& keyCode) override;

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override;

 private:
  void updateRange();

  std::vector<SharedPointer<CMenuItem>> items;
  SharedPointer<CBitmap> bgWhenClick;
  std::int32_t itemsPerColumn = -1;
  std::int32_t lastResult = -1;
  bool popupOpen = false;
};
