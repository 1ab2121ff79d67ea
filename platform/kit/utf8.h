// UTF-8 text as fields and names hold it: cuts and caret steps never split a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utf8 {

constexpr bool isContinuationByte(char c) noexcept {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes a sequence starting with lead claims; 1 for anything that is not a lead byte, so text in
// other 8-bit encodings is left alone as far as possible.
constexpr std::size_t sequenceLength(char lead) noexcept {
  const auto byte = static_cast<unsigned char>(lead);
  if ((byte & 0xE0) == 0xC0) return 2;
  if ((byte & 0xF0) == 0xE0) return 3;
  if ((byte & 0xF8) == 0xF0) return 4;
  return 1;
}

// The longest length up to `length` that does not end inside a character. Only the bytes before
// length are looked at: the cut must not need the byte after it.
constexpr std::size_t cutToCharacterBoundary(const char* text, std::size_t length) noexcept {
  std::size_t lead = length;
  std::size_t continuations = 0;
  while (lead > 0 && continuations < 3 && isContinuationByte(text[lead - 1])) {
    --lead;
    ++continuations;
  }
  if (lead == 0) return length;
  const std::size_t start = lead - 1;
  return sequenceLength(text[start]) > length - start ? start : length;
}

// Where the character before or after position starts.
constexpr std::size_t previousCharacter(std::string_view text, std::size_t position) noexcept {
  if (position == 0) return 0;
  std::size_t at = position - 1;
  for (int step = 0; step < 3 && at > 0 && isContinuationByte(text[at]); ++step) --at;
  return at;
}
constexpr std::size_t nextCharacter(std::string_view text, std::size_t position) noexcept {
  if (position >= text.size()) return text.size();
  std::size_t at = position + 1;
  for (int step = 0; step < 3 && at < text.size() && isContinuationByte(text[at]); ++step) ++at;
  return at;
}

// A character a user may type: printable, not a control, not a surrogate half.
constexpr bool isTypable(std::int32_t codePoint) noexcept {
  if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) return false;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
  return codePoint <= 0x10FFFF;
}

// The code point's bytes; empty for one that has none.
inline std::string encode(std::int32_t codePoint) {
  std::string bytes;
  const auto c = static_cast<std::uint32_t>(codePoint);
  if (codePoint < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return bytes;
  if (c < 0x80) {
    bytes += static_cast<char>(c);
  } else if (c < 0x800) {
    bytes += static_cast<char>(0xC0 | (c >> 6));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes += static_cast<char>(0xE0 | (c >> 12));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (c >> 18));
    bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  }
  return bytes;
}

// The code point starting at position, and moves position past it. A byte that starts no well-formed
// sequence stands for itself, as in Latin-1.
constexpr std::int32_t decodeNext(std::string_view text, std::size_t& position) noexcept {
  const auto lead = static_cast<unsigned char>(text[position]);
  const std::size_t length = sequenceLength(text[position]);
  if (length == 1 || position + length > text.size()) {
    ++position;
    return lead;
  }
  std::int32_t codePoint = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (!isContinuationByte(text[position + k])) {
      ++position;
      return lead;
    }
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[position + k]) & 0x3F);
  }
  position += length;
  return codePoint;
}

}  // namespace utf8
