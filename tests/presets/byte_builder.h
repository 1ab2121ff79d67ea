// Builds expected byte images field by field in an explicit byte order, independently of the
// memcpy-based code under test, and moves them to and from preset files.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace presettest {

inline std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeAll(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian, as the blobs store their values.
inline void setValueAt(std::vector<std::uint8_t>& blob, std::size_t at, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (std::size_t b = 0; b < 4; ++b) blob[at + b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

class ByteBuilder {
 public:
  explicit ByteBuilder(bool bigEndian = false) : bigEndian(bigEndian) {}

  ByteBuilder& word(std::uint32_t value) {
    for (int b = 0; b < 4; ++b) {
      const int shift = bigEndian ? 24 - 8 * b : 8 * b;
      bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return *this;
  }
  ByteBuilder& number(float value) { return word(std::bit_cast<std::uint32_t>(value)); }
  ByteBuilder& byte(std::uint8_t value) {
    bytes.push_back(value);
    return *this;
  }
  // text, zero-padded to width (or cut to it)
  ByteBuilder& name(std::string_view text, std::size_t width = 24) {
    for (std::size_t i = 0; i < width; ++i) bytes.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    return *this;
  }
  ByteBuilder& zeros(std::size_t count) {
    bytes.insert(bytes.end(), count, 0);
    return *this;
  }

  std::vector<std::uint8_t> bytes;

 private:
  bool bigEndian;
};

// Reverses every 4-byte word in [begin, end) of bytes.
inline void reverseWords(std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end) {
  for (std::size_t at = begin; at + 4 <= end; at += 4) {
    std::swap(bytes[at], bytes[at + 3]);
    std::swap(bytes[at + 1], bytes[at + 2]);
  }
}

}  // namespace presettest
