// The dialog resources the views read: item lists (`DITL`) and dialogs (`DLOG`), in the machine's
// byte order. Both readers are bounded: a resource that is shorter than what it announces, or that
// announces an impossible item count, is refused as a whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/kova/zellext_draw_types.h"

// Item type byte: the disable bit and the masked type.
inline constexpr std::uint8_t kItemDisabled = 0x80;
inline constexpr std::uint8_t kItemTypeMask = 0x7C;
inline constexpr std::uint8_t kUserItem = 0;
inline constexpr std::uint8_t kControlItem = 4;
inline constexpr std::uint8_t kStaticTextItem = 8;
inline constexpr std::uint8_t kEditTextItem = 16;
inline constexpr std::uint8_t kIconItem = 32;
inline constexpr std::uint8_t kPictureItem = 64;
// The low two bits of a control item.
inline constexpr std::uint8_t kPushButtonItem = 0;
inline constexpr std::uint8_t kCheckBoxItem = 1;
inline constexpr std::uint8_t kRadioButtonItem = 2;
inline constexpr std::uint8_t kResControlItem = 3;

struct ItemListEntry {
  Rect rect{};  // relative to the list's top-left
  std::uint8_t type = 0;
  std::string data;  // title or text (at most 255 bytes), or the bytes of a resource ID

  std::uint8_t MaskedType() const noexcept { return type & kItemTypeMask; }
  bool IsEnabled() const noexcept { return (type & kItemDisabled) == 0; }
  // The int16 resource ID of an icon, picture or resource-control item; -1 without one.
  std::int16_t ResourceId() const noexcept;
};

std::optional<std::vector<ItemListEntry>> ReadItemList(std::span<const std::uint8_t> data);

struct DialogResource {
  Rect bounds{};
  std::int16_t itemListId = 0;
};

std::optional<DialogResource> ReadDialogResource(std::span<const std::uint8_t> data);
