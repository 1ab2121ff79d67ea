/*
 * Converts resource bytes to and from kit::Image. Pictures and pixel patterns share one reader of
 * row-by-row R, G, B triples after a short header, and icons expand one bit per pixel into two
 * colours the caller gives. Int16 fields go through memcpy in native byte order both ways, so each
 * encoder's output reads back through its decoder. Decoders check lengths before indexing and
 * return nullopt instead of a partial image.
 */
#include "platform/kova/zellext_draw_images.h"

#include <cstring>

namespace zellext {
namespace {

// Copies two bytes at `at` in native order; each caller checks first that at + 2 fits.
std::int16_t int16At(std::span<const std::uint8_t> data, std::size_t at) {
  std::int16_t value = 0;
  std::memcpy(&value, data.data() + at, 2);
  return value;
}

void putInt16(std::vector<std::uint8_t>& out, std::int16_t value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.push_back(bytes[0]);
  out.push_back(bytes[1]);
}

std::optional<kit::Image> rgbPixels(std::span<const std::uint8_t> data, std::size_t at, int width, int height) {
  const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  // Testing size < at first keeps the subtraction from wrapping; a 2 x 3 image at offset 10 needs
  // 18 bytes from there, so 28 in all.
  if (data.size() < at || data.size() - at < needed) return std::nullopt;
  kit::Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, at += 3) image.setPixel(x, y, MakeCColor(data[at], data[at + 1], data[at + 2]));
  return image;
}

void putPixels(std::vector<std::uint8_t>& out, const kit::Image& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const CColor c = image.pixel(x, y);
      out.insert(out.end(), {c.red, c.green, c.blue});
    }
}

}  // namespace

std::optional<kit::Image> DecodePicture(std::span<const std::uint8_t> data) {
  if (data.size() < 10) return std::nullopt;
  // Offset 0 holds the size that EncodePicture writes; decoding ignores it and uses only the
  // frame.
  const int top = int16At(data, 2), left = int16At(data, 4), bottom = int16At(data, 6), right = int16At(data, 8);
  // A frame with left 5 and right 25 gives width 20; an empty or inverted frame is rejected below.
  const int width = right - left;
  const int height = bottom - top;
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return std::nullopt;
  return rgbPixels(data, 10, width, height);
}

std::optional<kit::Image> DecodeIcon(std::span<const std::uint8_t> data, CColor ink, CColor paper) {
  if (data.size() < 128) return std::nullopt;
  kit::Image image(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Row y starts at byte y * 4, so pixel x = 10 of row 1 reads byte 5 under mask 0x20.
      const bool set = data[static_cast<std::size_t>(y * 4 + x / 8)] & (0x80 >> (x % 8));
      image.setPixel(x, y, set ? ink : paper);
    }
  return image;
}

std::optional<kit::Image> DecodePattern(std::span<const std::uint8_t> data) {
  if (data.size() < 4) return std::nullopt;
  const int width = int16At(data, 0);
  const int height = int16At(data, 2);
  if (width <= 0 || height <= 0 || width > kMaxPatternSide || height > kMaxPatternSide) return std::nullopt;
  return rgbPixels(data, 4, width, height);
}

std::vector<std::uint8_t> EncodePicture(const kit::Image& image) {
  std::vector<std::uint8_t> out;
  putInt16(out, 0);
  for (int value : {0, 0, image.height(), image.width()}) putInt16(out, static_cast<std::int16_t>(value));
  putPixels(out, image);
  // The leading size is patched in once the length is known, capped at 0x7FFF so it fits an int16.
  const auto size = static_cast<std::int16_t>(out.size() > 0x7FFF ? 0x7FFF : out.size());
  std::memcpy(out.data(), &size, 2);
  return out;
}

std::vector<std::uint8_t> EncodePattern(const kit::Image& image) {
  std::vector<std::uint8_t> out;
  putInt16(out, static_cast<std::int16_t>(image.width()));
  putInt16(out, static_cast<std::int16_t>(image.height()));
  putPixels(out, image);
  return out;
}

}  // namespace zellext
