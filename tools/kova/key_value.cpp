#include "tools/kova/key_value.h"

#include <array>
#include <charconv>

namespace kovahostcli {

std::string escapedText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\\') {
      escaped += "\\\\";
    } else if (byte < 0x20 || byte > 0x7E) {
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

namespace {

std::string rawFourCharacters(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((code >> shift) & 0xFFu);
  return text;
}

}  // namespace

std::string fourCharacterText(std::uint32_t code) { return escapedText(rawFourCharacters(code)); }

std::string fourCharacterKey(std::uint32_t code) {
  std::string text = rawFourCharacters(code);
  for (char& c : text)
    if (c == ' ') c = '_';
  return escapedText(text);
}

void KeyValueWriter::number(std::string_view key, std::int64_t value) {
  std::array<char, 32> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out << key << '=' << std::string_view(buffer.data(), result.ptr) << '\n';
}

void KeyValueWriter::real(std::string_view key, double value) {
  std::array<char, 64> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out << key << '=' << std::string_view(buffer.data(), result.ptr) << '\n';
}

void KeyValueWriter::text(std::string_view key, std::string_view value) {
  out << key << '=' << escapedText(value) << '\n';
}

void KeyValueWriter::word(std::string_view key, std::string_view value) { out << key << '=' << value << '\n'; }

}  // namespace kovahostcli
