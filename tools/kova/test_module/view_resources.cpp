/*
 * Builds in memory the resources the editor's views read: two dialogs with their item lists, a
 * string list, two pictures, an icon and three fill patterns, returned as RsrResource entries.
 * Each dialog record names its item list by ID. Dialog 1 uses item list 1; the view popup's dialog
 * 200 uses item list 200, whose slider 'MxSl' is the one named by the main list's ViewPopup item.
 * Item texts starting with '!' describe a view bound to a control's four-character ID. The
 * picture, icon and string IDs they mention match entries built here.
 */
#include "tools/kova/test_module/view_resources.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/kit/image.h"
#include "platform/kova/zellext_draw_images.h"

namespace kovatestmodule {
namespace {

// Coordinates are listed left, top, right, bottom but written top, left, bottom, right.
struct Item {
  std::int16_t left, top, right, bottom;
  std::uint8_t type;
  std::string text;
};

// Bits combine with OR; for example, kDisabled | kStaticText is 0x88.
constexpr std::uint8_t kControl = 4, kStaticText = 8, kIcon = 32, kPicture = 64, kDisabled = 0x80;

// Copies the value's bytes in the machine's own order, unlike stringList's count, which is written
// high byte first.
void put16(std::vector<std::uint8_t>& out, std::int16_t value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.push_back(bytes[0]);
  out.push_back(bytes[1]);
}

std::vector<std::uint8_t> itemList(const std::vector<Item>& items) {
  std::vector<std::uint8_t> out;
  // The list opens with the item count minus one, so two items write 1 and an empty list writes
  // −1.
  put16(out, static_cast<std::int16_t>(items.size() - 1));
  for (const Item& item : items) {
    // Two zero words precede each item's rectangle.
    put16(out, 0);
    put16(out, 0);
    for (std::int16_t v : {item.top, item.left, item.bottom, item.right}) put16(out, v);
    out.push_back(item.type);
    // The length is one byte, so an item's text must stay within 255 bytes.
    out.push_back(static_cast<std::uint8_t>(item.text.size()));
    out.insert(out.end(), item.text.begin(), item.text.end());
    // An odd-length text gets one zero pad so the next item starts at an even offset: "Gain" adds
    // none, "Shape" adds one.
    if (item.text.size() % 2) out.push_back(0);
  }
  return out;
}

std::vector<std::uint8_t> dialog(std::int16_t width, std::int16_t height, std::int16_t itemListId) {
  std::vector<std::uint8_t> out;
  // The bounds run from the origin (top, left, bottom, right), then come five zero words and the
  // item list ID, 20 bytes in all.
  for (std::int16_t v : {std::int16_t{0}, std::int16_t{0}, height, width}) put16(out, v);
  for (int i = 0; i < 5; ++i) put16(out, 0);
  put16(out, itemListId);
  return out;
}

std::string resourceId(std::int16_t id) {
  std::string data(2, '\0');
  // The ID's two bytes in machine order, used as the text of the icon and picture items.
  std::memcpy(data.data(), &id, 2);
  return data;
}

// A length-prefixed string list, count first (high byte first, as the host reads it).
std::vector<std::uint8_t> stringList(const std::vector<std::string>& strings) {
  // The count is written high byte first; each string then follows with a one-byte length.
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(strings.size() >> 8),
                                static_cast<std::uint8_t>(strings.size() & 0xFF)};
  for (const std::string& s : strings) {
    out.push_back(static_cast<std::uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

// An ember: a warm radial glow, darker when clicked.
std::vector<std::uint8_t> emberPicture(bool pressed) {
  kit::Image image(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // The glow is centred at (20, 22) and falls linearly with squared distance, reaching 0 from
      // radius 20 outward. At the centre, glow 255 gives red 255, green 160, blue 30. At d = 200,
      // glow 128 gives red 157. Pressed halves every channel, so the centre becomes 127, 80, 15.
      const int dx = x - 20, dy = y - 22;
      const int d = dx * dx + dy * dy;
      const int glow = d >= 400 ? 0 : 255 - d * 255 / 400;
      const int scale = pressed ? 2 : 1;
      image.setPixel(x, y,
                     MakeCColor(static_cast<std::uint8_t>((60 + glow * 195 / 255) / scale),
                                static_cast<std::uint8_t>((40 + glow * 120 / 255) / scale),
                                static_cast<std::uint8_t>(30 / scale)));
    }
  return zellext::EncodePicture(image);
}

std::vector<std::uint8_t> texture(CColor a, CColor b) {
  kit::Image image(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) image.setPixel(x, y, ((x + y) % 4 == 0) ? b : a);
  return zellext::EncodePattern(image);
}

// A 32 x 32 one-bit speaker.
std::vector<std::uint8_t> speakerIcon() {
  // 32 rows of 4 bytes; pixel (x, y) is bit 7 − x % 8 of byte y * 4 + x / 8, and a set bit is
  // drawn.
  std::vector<std::uint8_t> bits(128, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool box = x >= 6 && x < 12 && y >= 12 && y < 20;
      // From x = 12 the cone widens by one row up and one row down per column.
      const bool cone = x >= 12 && x < 20 && y >= 12 - (x - 12) && y < 20 + (x - 12);
      const bool wave = (x == 24 && y >= 10 && y < 22) || (x == 28 && y >= 6 && y < 26);
      if (box || cone || wave)
        bits[static_cast<std::size_t>(y * 4 + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  return bits;
}

}  // namespace

std::vector<RsrResource> ViewResources() {
  const std::vector<Item> main = {
      {0, 0, 320, 200, kDisabled | kStaticText, "!Background(('Back' plate -2))"},
      {10, 6, 250, 22, kDisabled | kStaticText, "!StaticText(('Titl') (left getString(128 1)))"},
      {10, 30, 70, 44, kDisabled | kStaticText, "Gain"},
      {30, 48, 50, 168, kStaticText, "!Slider(('GnSl') ('Gain') ())"},
      {8, 172, 72, 190, kStaticText, "!TextEditor(('GnTx') ('Gain'))"},
      {8, 172, 72, 190, kDisabled | kStaticText, "!StaticText(('text' inversePlate 4) (right))"},
      {85, 30, 155, 44, kDisabled | kStaticText, "Tone"},
      {85, 48, 155, 118, kStaticText, "!Dial(('ToDl') ('Tone') ())"},
      {85, 124, 155, 142, kStaticText, "!TextEditor(('ToTx') ('Tone'))"},
      {85, 124, 155, 142, kDisabled | kStaticText, "!StaticText(('text' inversePlate 4) (right))"},
      {175, 30, 245, 44, kDisabled | kStaticText, "Shape"},
      {175, 46, 245, 64, kStaticText, "!TextPopup(('ShPp' plate 5) ('Shap'))"},
      {175, 72, 245, 86, kDisabled | kStaticText, "Invert"},
      {175, 88, 245, 106, kStaticText, "!RadioGroup(('InRg' inversePlate) ('Inv ') (\"EnableHighlight\"))"},
      {176, 89, 210, 105, kDisabled | kStaticText, "!StaticText(('Off ') (center \"Off\"))"},
      {210, 89, 244, 105, kDisabled | kStaticText, "!StaticText(('On  ') (center \"On\"))"},
      {175, 114, 245, 128, kDisabled | kStaticText, "Mix"},
      {175, 130, 245, 148, kStaticText, "!ViewPopup(('MxPp' plate 6) ('Mix ') (200 'MxSl'))"},
      {175, 152, 245, 170, kStaticText, "!TextEditor(('MxTx') ('Mix '))"},
      {175, 152, 245, 170, kDisabled | kStaticText, "!StaticText(('text' inversePlate 4) (right))"},
      {265, 30, 305, 70, kStaticText, "!Picture(('Logo') (normal 128 clicked 129))"},
      {258, 84, 318, 100, kControl | 1, "Bypass"},
      {270, 110, 302, 142, kDisabled | kIcon, resourceId(128)},
      {258, 150, 318, 190, kDisabled | kPicture, resourceId(128)},
  };
  // The view popup's own dialog: a background plate and the 'MxSl' slider that the main list's
  // ViewPopup item names.
  const std::vector<Item> popup = {
      {0, 0, 160, 40, kDisabled | kStaticText, "!Background(('PpBk' plate 1))"},
      {10, 10, 150, 30, kStaticText, "!Slider(('MxSl') ('NONE') ())"},
  };
  // STR# 128 matches the title's getString(128 1). PICT 128 and 129 are the logo's normal and
  // clicked pictures, and ICON 128 and PICT 128 are the IDs the icon and picture items carry.
  return {
      {KovaFourCC("DLOG"), 1, "editor", dialog(320, 200, 1)},
      {KovaFourCC("DITL"), 1, "editor", itemList(main)},
      {KovaFourCC("DLOG"), 200, "mix popup", dialog(160, 40, 200)},
      {KovaFourCC("DITL"), 200, "mix popup", itemList(popup)},
      {KovaFourCC("STR#"), 128, "texts", stringList({"KOVA test module"})},
      {KovaFourCC("PICT"), 128, "ember", emberPicture(false)},
      {KovaFourCC("PICT"), 129, "ember pressed", emberPicture(true)},
      {KovaFourCC("ICON"), 128, "speaker", speakerIcon()},
      {KovaFourCC("ppat"), 1000, "dialog", texture(MakeCColor(0x88, 0x88, 0x88), MakeCColor(0x80, 0x80, 0x80))},
      {KovaFourCC("ppat"), 1001, "plate", texture(MakeCColor(0xAA, 0xAA, 0xAA), MakeCColor(0xA4, 0xA4, 0xA4))},
      {KovaFourCC("ppat"), 1002, "shaded plate", texture(MakeCColor(0x99, 0x99, 0x99), MakeCColor(0x94, 0x94, 0x94))},
  };
}

}  // namespace kovatestmodule
