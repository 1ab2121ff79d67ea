// A custom view whose children are built from an item-list resource, one view per item, scrolled
// by two scroll control views; and the dialog view, whose size and item list come from a dialog
// resource (the root view of a process's editor and the content of a view popup).
#pragma once

#include <cstdint>

#include "hostlib/views/control_view.h"

namespace hostlib {

class CItemListView : public CCustomView {
 public:
  ~CItemListView() override;

  virtual void Scroll(std::int16_t dh, std::int16_t dv);
  virtual void GetContentBounds(Rect* bounds);

  void Draw(const Rect* area) override;
  void Load() override;
  void Opened() override;
  void Closing() override;
  void ReadDescription(DescriptionCursor& cursor) override;

  void SetItemListID(std::int16_t id) noexcept { itemListId = id; }
  std::int16_t GetItemListID() const noexcept { return itemListId; }
  CScrollControlView* LinkedScrollView(int orientation) const noexcept {
    return orientation == 1 ? horizontal : vertical;
  }

 private:
  std::int16_t itemListId = -1;
  std::uint32_t horizontalId = kNoViewId;
  std::uint32_t verticalId = kNoViewId;
  CScrollControlView* horizontal = nullptr;
  CScrollControlView* vertical = nullptr;
};

class CDialogView : public CItemListView {
 public:
  explicit CDialogView(std::int16_t dialogId = 1) : dialogId(dialogId) {}
  ~CDialogView() override;

  std::int16_t GetDialogID() const noexcept { return dialogId; }
  void SetDialogID(std::int16_t id) noexcept { dialogId = id; }
  std::int16_t GetPatternID() const noexcept { return patternId; }
  void SetPatternID(std::int16_t id) noexcept { patternId = id; }

  void SetPort(OpaqueGrafPtr port) override;
  ZPixPat* GetBackPattern() override { return pattern; }
  void Load() override;

 private:
  std::int16_t dialogId;
  std::int16_t patternId = 1000;
  ZPixPat* pattern = nullptr;
};

// The standard view of each item type (the description, when the text is one, comes first).
CPlugInView* CreateUserItemView(const ItemListEntry& item);
CPlugInView* CreateControlItemView(const ItemListEntry& item);
CPlugInView* CreateTextItemView(const ItemListEntry& item);
CPlugInView* CreateIconItemView(const ItemListEntry& item);
CPlugInView* CreatePictureItemView(const ItemListEntry& item);

}  // namespace hostlib
