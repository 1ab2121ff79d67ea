// Length-prefixed strings: one length byte, then up to 255 characters, no terminator. Every
// operation that writes knows its destination's capacity (32, 64 or 256 bytes), so a long
// source or a host-given width can never write past the buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hostlib {

using PStr = uint8_t*;
using ConstPStr = const uint8_t*;

constexpr int32_t kPStrCapacity32 = 32;
constexpr int32_t kPStrCapacity64 = 64;
constexpr int32_t kPStrCapacity256 = 256;

// A 256-byte length-prefixed buffer, empty at construction.
struct Str255 {
  uint8_t bytes[256] = {};
  PStr get() noexcept { return bytes; }
  ConstPStr get() const noexcept { return bytes; }
  std::string_view view() const noexcept { return {reinterpret_cast<const char*>(bytes + 1), bytes[0]}; }
};

inline std::string_view PStrView(ConstPStr s) noexcept {
  return s ? std::string_view(reinterpret_cast<const char*>(s + 1), s[0]) : std::string_view();
}
// Sets dst to text, cut to the capacity.
void PStrAssign(PStr dst, std::string_view text, int32_t capacity = kPStrCapacity256);
// Appends text, cut to the capacity.
void PStrAppendText(PStr dst, std::string_view text, int32_t capacity = kPStrCapacity256);

void PStrCopyMax31(ConstPStr src, PStr dst);
void PStrCopyMax63(ConstPStr src, PStr dst);
void PStrCopy(ConstPStr src, PStr dst, int32_t capacity = kPStrCapacity256);
// Appends at most max - len(dst) characters (max clamped to 0..255 and to the capacity).
void PStrAppend(int32_t max, ConstPStr src, PStr dst, int32_t capacity = kPStrCapacity256);
bool PStrEqual(ConstPStr a, ConstPStr b);
// Appends the decimal text of value, zero-padded to width (clamped to 0..255). A negative value
// keeps its sign first: -5 with width 3 gives "-05".
void PStrAppendNumber(int32_t value, PStr dst, int32_t width, int32_t capacity = kPStrCapacity256);
void PStrAppendFixed3(double value, PStr dst, int32_t capacity = kPStrCapacity256);
void PStrAppendFixed(double value, PStr dst, int32_t decimals, int32_t capacity = kPStrCapacity256);
// Appends x with exactly two decimals, half up on the magnitude: "-" for any negative x (-0.001
// gives "-0.00"), the integer part of |x| + 0.005, "." and the hundredths.
void FormatTwoDecimals(double x, PStr dst, int32_t capacity = kPStrCapacity256);
// Sets dst to the gain's FormatTwoDecimals text.
void GainToText(float gain, PStr dst, int32_t capacity = kPStrCapacity256);

// Copies at most 31 characters of a zero-terminated string into a 32-byte buffer and converts
// it in place to a length-prefixed string with the host's service.
void CStringToPStr31(const char* src, uint8_t* dst32);

struct IdText {
  int32_t id;
  const char* text;
};
// The text of the last entry with the id (table ended by a null text); -7000 when it is empty.
int32_t LookupTextById(int32_t id, uint8_t* dst32, const IdText* table);

// dst holds at least 11 bytes: cut at 10 characters, then " " and at most 3 characters of the
// value's decimal text.
void AppendNumberField(char* dst, int32_t value);

// From a text with line-feed separated variants (longest first), the first that fits n
// characters, else the last cut to n.
std::string_view PickNameLine(std::string_view variants, int32_t n);

}  // namespace hostlib
