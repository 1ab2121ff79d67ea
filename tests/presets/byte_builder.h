// Builds expected byte images field by field in an explicit byte order, independently of the
// memcpy-based code under test.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace presettest {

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
