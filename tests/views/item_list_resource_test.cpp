// The bounded readers of item lists and dialogs: well-formed resources read in full, short or
// inconsistent ones are refused without reading past their end.
#include "hostlib/views/item_list_resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Each method appends to data and returns the builder, so one expression can lay out a whole
// resource; Int16 copies the value's two bytes in the host's own order.
class ResourceBytes {
 public:
  ResourceBytes& Int16(std::int16_t value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    data.insert(data.end(), bytes, bytes + 2);
    return *this;
  }
  ResourceBytes& Byte(std::uint8_t value) {
    data.push_back(value);
    return *this;
  }
  // Lays out one item: two zero words, the rectangle as top, left, bottom, right, a type byte, a
  // length byte and the text, then a zero pad byte after text of odd length unless pad is false;
  // "odd" takes 3 bytes plus the pad, so the next item starts on an even offset.
  ResourceBytes& Item(Rect rect, std::uint8_t type, const std::string& text, bool pad = true) {
    Int16(0).Int16(0).Int16(rect.top).Int16(rect.left).Int16(rect.bottom).Int16(rect.right);
    Byte(type).Byte(static_cast<std::uint8_t>(text.size()));
    data.insert(data.end(), text.begin(), text.end());
    if (pad && text.size() % 2) data.push_back(0);
    return *this;
  }
  std::vector<std::uint8_t> data;
};

TEST(ItemListResourceTest, ReadsItemsWithTheirPadding) {
  ResourceBytes list;
  // The icon item's data is the resource id 128 as two raw bytes, which ResourceId() reads back.
  std::string iconId(2, '\0');
  const std::int16_t id = 128;
  std::memcpy(iconId.data(), &id, 2);
  // The leading count is one less than the number of items: 2 announces the three items that
  // follow.
  list.Int16(2)
      .Item({10, 20, 30, 120}, kControlItem | kCheckBoxItem, "Bypass")
      .Item({40, 20, 52, 90}, kItemDisabled | kStaticTextItem, "odd")
      .Item({0, 0, 32, 32}, kIconItem, iconId);
  const auto items = ReadItemList(list.data);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0].data, "Bypass");
  EXPECT_EQ((*items)[0].rect.right, 120);
  EXPECT_TRUE((*items)[0].IsEnabled());
  EXPECT_EQ((*items)[1].data, "odd");
  EXPECT_FALSE((*items)[1].IsEnabled());
  EXPECT_EQ((*items)[1].MaskedType(), kStaticTextItem);
  EXPECT_EQ((*items)[2].ResourceId(), 128);
}

TEST(ItemListResourceTest, RefusesListsThatEndEarlyOrCountWrongly) {
  ResourceBytes one;
  // A count of 0 is one item, so this list is complete; the refused cases below are cut or altered
  // from it.
  one.Int16(0).Item({0, 0, 10, 10}, kStaticTextItem, "text");
  ASSERT_TRUE(ReadItemList(one.data));

  const struct {
    const char* what;
    std::vector<std::uint8_t> data;
  } refused[] = {
      {"empty", {}},
      {"half a count", {0}},
      {"count beyond the data", ResourceBytes().Int16(1).Item({0, 0, 10, 10}, kStaticTextItem, "text").data},
      {"negative count", ResourceBytes().Int16(-2).data},
      {"text beyond the end", std::vector<std::uint8_t>(one.data.begin(), one.data.end() - 2)},
      {"header cut", std::vector<std::uint8_t>(one.data.begin(), one.data.begin() + 9)},
  };
  // The cases fail in different places: "count beyond the data" announces two items but holds one,
  // "text beyond the end" drops the last two bytes of the four-byte "text", and "header cut" keeps
  // the 2-byte count and only 7 bytes of the item's 14-byte header.
  for (const auto& item : refused) EXPECT_FALSE(ReadItemList(item.data)) << item.what;

  // A count of -1 is an empty list; an odd last item may lack its pad byte.
  EXPECT_EQ(ReadItemList(ResourceBytes().Int16(-1).data)->size(), 0u);
  EXPECT_TRUE(ReadItemList(ResourceBytes().Int16(0).Item({}, kStaticTextItem, "odd", false).data));
}

TEST(ItemListResourceTest, DialogNeedsItsItemListField) {
  ResourceBytes dialog;
  // Bounds as top, left, bottom, right, then five zero words, then the item list id 1000 as the
  // last field.
  dialog.Int16(40).Int16(50).Int16(240).Int16(350);
  for (int i = 0; i < 5; ++i) dialog.Int16(0);
  dialog.Int16(1000);
  const auto read = ReadDialogResource(dialog.data);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->bounds.bottom, 240);
  EXPECT_EQ(read->itemListId, 1000);
  // Dropping one byte leaves only half of the item list field, which is enough to refuse the
  // dialog.
  dialog.data.pop_back();
  EXPECT_FALSE(ReadDialogResource(dialog.data));
}

}  // namespace
