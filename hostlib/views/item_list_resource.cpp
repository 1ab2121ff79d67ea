/*
 * Parses item-list and dialog resources from raw bytes through a bounds-checked reader.
 * ReadItemList walks a count-prefixed run of variable-length items, checking each header and its
 * data against what remains before reading them. ReadDialogResource reads the bounds and item-list
 * ID from a fixed 20-byte prefix. Both return nullopt instead of a partial result.
 */
#include "hostlib/views/item_list_resource.h"

#include <cstring>

namespace {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data(data) {}

  // Every read below is preceded by a Has check for its size, so `at` stays within the data and
  // the subtraction cannot wrap.
  bool Has(std::size_t bytes) const noexcept { return data.size() - at >= bytes; }
  std::int16_t Int16() {
    std::int16_t value = 0;
    std::memcpy(&value, data.data() + at, 2);
    at += 2;
    return value;
  }
  std::uint8_t Byte() { return data[at++]; }
  Rect ReadRect() {
    Rect rect;
    rect.top = Int16();
    rect.left = Int16();
    rect.bottom = Int16();
    rect.right = Int16();
    return rect;
  }
  std::string Bytes(std::size_t count) {
    std::string result(reinterpret_cast<const char*>(data.data() + at), count);
    at += count;
    return result;
  }
  void Skip(std::size_t count) { at += count; }

 private:
  std::span<const std::uint8_t> data;
  std::size_t at = 0;
};

// The skipped 4 bytes, the 8-byte rect, the type byte and the length byte.
constexpr std::size_t kItemHeaderBytes = 4 + 8 + 1 + 1;

}  // namespace

std::int16_t ItemListEntry::ResourceId() const noexcept {
  if (data.size() < 2) return -1;
  std::int16_t id = 0;
  std::memcpy(&id, data.data(), 2);
  return id;
}

std::optional<std::vector<ItemListEntry>> ReadItemList(std::span<const std::uint8_t> data) {
  ByteReader reader(data);
  if (!reader.Has(2)) return std::nullopt;
  // The stored value is one less than the count: 2 gives three items, -1 gives an empty list, and
  // anything below -1 is refused.
  const int count = reader.Int16() + 1;
  if (count < 0) return std::nullopt;
  std::vector<ItemListEntry> items;
  for (int i = 0; i < count; ++i) {
    if (!reader.Has(kItemHeaderBytes)) return std::nullopt;
    reader.Skip(4);
    ItemListEntry item;
    item.rect = reader.ReadRect();
    item.type = reader.Byte();
    const std::size_t length = reader.Byte();
    if (!reader.Has(length)) return std::nullopt;
    item.data = reader.Bytes(length);
    // Data is padded to an even length; the last item may end without its pad byte.
    if (length & 1) {
      if (reader.Has(1)) reader.Skip(1);
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::optional<DialogResource> ReadDialogResource(std::span<const std::uint8_t> data) {
  ByteReader reader(data);
  // 8 bytes of bounds, 10 skipped bytes, then the 2-byte item-list ID.
  if (!reader.Has(20)) return std::nullopt;
  DialogResource dialog;
  dialog.bounds = reader.ReadRect();
  reader.Skip(10);
  dialog.itemListId = reader.Int16();
  return dialog;
}
