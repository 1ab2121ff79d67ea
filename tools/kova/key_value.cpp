/*
 * Formats key=value output and reads four-character codes back from keys. escapedText makes any
 * bytes printable. fourCharacterText and fourCharacterKey spell a code from its high byte to its
 * low byte. fourCharacterCodesOf turns a key spelling back into the codes it may stand for.
 * KeyValueWriter writes one line per entry.
 */
#include "tools/kova/key_value.h"

#include <array>
#include <charconv>
#include <optional>

namespace kovahostcli {

// Newline becomes \n and a backslash is doubled; any other byte outside 0x20 to 0x7E becomes \x
// and two uppercase hex digits. A tab gives "\x09" and byte 0xE9 gives "\xE9", while spaces pass
// unchanged.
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
  // High byte first: 0x41424344 gives "ABCD".
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((code >> shift) & 0xFFu);
  return text;
}

}  // namespace

std::string fourCharacterText(std::uint32_t code) { return escapedText(rawFourCharacters(code)); }

// Spaces become '_' so the key holds no spaces; a real '_' in the code prints the same way, which
// fourCharacterCodesOf allows for.
std::string fourCharacterKey(std::uint32_t code) {
  std::string text = rawFourCharacters(code);
  for (char& c : text)
    if (c == ' ') c = '_';
  return escapedText(text);
}

namespace {

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// The bytes a key spelling stands for, undoing fourCharacterKey; nothing for a broken escape.
std::optional<std::string> unescapedKey(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      bytes += ' ';
    } else if (c != '\\') {
      bytes += c;
    } else if (i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == 'n')) {
      bytes += text[++i] == 'n' ? '\n' : '\\';
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && hexDigit(text[i + 2]) && hexDigit(text[i + 3])) {
      bytes += static_cast<char>(*hexDigit(text[i + 2]) * 16 + *hexDigit(text[i + 3]));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

std::uint32_t codeOf(std::string_view fourBytes) {
  std::uint32_t code = 0;
  // Earlier bytes move toward the high end, undoing rawFourCharacters for four bytes.
  for (const char c : fourBytes) code = (code << 8) | static_cast<unsigned char>(c);
  return code;
}

}  // namespace

std::vector<std::uint32_t> fourCharacterCodesOf(std::string_view text) {
  std::vector<std::uint32_t> codes;
  // The escaped reading comes first: "AB_C" yields the code of "AB C", then, being four characters
  // that differ, the code of "AB_C" itself.
  if (const auto key = unescapedKey(text); key && key->size() == 4) codes.push_back(codeOf(*key));
  if (text.size() == 4 && (codes.empty() || codes.front() != codeOf(text))) codes.push_back(codeOf(text));
  return codes;
}

void KeyValueWriter::number(std::string_view key, std::int64_t value) {
  std::array<char, 32> buffer;
  // An int64 needs at most 20 characters, so the 32-character buffer never runs short.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out << key << '=' << std::string_view(buffer.data(), result.ptr) << '\n';
}

void KeyValueWriter::real(std::string_view key, double value) {
  std::array<char, 64> buffer;
  // Without a format, to_chars writes the shortest text that reads back to the same double.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out << key << '=' << std::string_view(buffer.data(), result.ptr) << '\n';
}

void KeyValueWriter::text(std::string_view key, std::string_view value) {
  out << key << '=' << escapedText(value) << '\n';
}

// The value is written unescaped, so it must already be printable; fourCharacterText results
// already are.
void KeyValueWriter::word(std::string_view key, std::string_view value) { out << key << '=' << value << '\n'; }

}  // namespace kovahostcli
