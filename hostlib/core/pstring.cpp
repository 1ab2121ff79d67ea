/*
 * Pascal string helpers: byte 0 holds the length, and each writer is bounded by a capacity in
 * bytes that includes that length byte, so a capacity of 32 holds 31 characters. Assigning,
 * copying and appending share the MaxLength rule and truncate instead of failing. The number
 * formatters build on ZxNumToString and append to what dst already holds. The last helpers work on
 * C strings and on newline-separated name variants.
 */
#include "hostlib/core/pstring.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "hostlib/core/conversions.h"
#include "platform/kova/zellext.h"

namespace hostlib {

namespace {

// The longest text capacity bytes can hold: 32 gives 31, 300 gives 255, and 0 or less gives 0.
int32_t MaxLength(int32_t capacity) {
  return std::clamp(capacity - 1, 0, 255);
}

// Copies what fits after the current contents; a dst already at the limit is left unchanged.
// dst[0] must be a valid length for this capacity.
void AppendText(PStr dst, std::string_view text, int32_t capacity) {
  const int32_t room = MaxLength(capacity) - dst[0];
  if (room <= 0) return;
  const int32_t n = std::min<int32_t>(room, int32_t(text.size()));
  std::memcpy(dst + 1 + dst[0], text.data(), size_t(n));
  dst[0] = uint8_t(dst[0] + n);
}

}  // namespace

void PStrAssign(PStr dst, std::string_view text, int32_t capacity) {
  if (!dst || capacity < 1) return;
  dst[0] = 0;
  AppendText(dst, text, capacity);
}

void PStrAppendText(PStr dst, std::string_view text, int32_t capacity) {
  if (!dst || capacity < 1) return;
  AppendText(dst, text, capacity);
}

void PStrCopyMax31(ConstPStr src, PStr dst) {
  PStrCopy(src, dst, kPStrCapacity32);
}
void PStrCopyMax63(ConstPStr src, PStr dst) {
  PStrCopy(src, dst, kPStrCapacity64);
}

// memmove lets src and dst overlap; a null src gives an empty dst.
void PStrCopy(ConstPStr src, PStr dst, int32_t capacity) {
  if (!dst || capacity < 1) return;
  const uint8_t length = src ? src[0] : 0;
  const int32_t n = std::min<int32_t>(length, MaxLength(capacity));
  if (n > 0) std::memmove(dst + 1, src + 1, size_t(n));
  dst[0] = uint8_t(n);
}

// max caps the resulting length, not the count added: dst of length 10, src of length 8, max 15
// and capacity 256 give a limit of 15, so 5 bytes are appended.
void PStrAppend(int32_t max, ConstPStr src, PStr dst, int32_t capacity) {
  if (!src || !dst) return;
  const int32_t limit = std::min(std::clamp(max, 0, 255), MaxLength(capacity));
  const int32_t n = std::min<int32_t>(src[0], limit - dst[0]);
  if (n <= 0) return;
  std::memmove(dst + 1 + dst[0], src + 1, size_t(n));
  dst[0] = uint8_t(dst[0] + n);
}

// Two nulls are equal and one null is not; otherwise the length bytes and then that many bytes
// must match.
bool PStrEqual(ConstPStr a, ConstPStr b) {
  if (!a || !b) return a == b;
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// width counts the sign, and the zeros go after the sign: -5 with width 3 becomes "-05".
void PStrAppendNumber(int32_t value, PStr dst, int32_t width, int32_t capacity) {
  if (!dst) return;
  uint8_t text[256];
  ZxNumToString(value, text);
  std::string_view digits = PStrView(text);
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) {
    AppendText(dst, "-", capacity);
    digits.remove_prefix(1);
  }
  const int32_t length = int32_t(digits.size()) + (negative ? 1 : 0);
  for (int32_t i = length; i < std::clamp(width, 0, 255); ++i) AppendText(dst, "0", capacity);
  AppendText(dst, digits, capacity);
}

// Truncates rather than rounds, padding the fraction to decimals digits: 2.5 with 3 decimals gives
// "2.500" and -0.25 gives "-0.250". decimals is held to 0..9 so the scaled fraction fits an int32.
void PStrAppendFixed(double value, PStr dst, int32_t decimals, int32_t capacity) {
  if (!dst) return;
  decimals = std::clamp(decimals, 0, 9);
  if (value < 0) AppendText(dst, "-", capacity);
  const double magnitude = std::fabs(value);
  const int32_t whole = SaturatingTruncate(magnitude);
  PStrAppendNumber(whole, dst, 0, capacity);
  AppendText(dst, ".", capacity);
  double fraction = std::isfinite(magnitude) ? magnitude - std::trunc(magnitude) : 0.0;
  for (int32_t i = 0; i < decimals; ++i) fraction *= 10.0;
  PStrAppendNumber(SaturatingTruncate(fraction), dst, decimals, capacity);
}

void PStrAppendFixed3(double value, PStr dst, int32_t capacity) {
  PStrAppendFixed(value, dst, 3, capacity);
}

// Rounds by adding 0.005 to the magnitude, then takes each digit clamped to 0..9: for 1.234, a =
// 1.239, i = 1, tenths 2, hundredths 3, giving "1.23"; -0.996 gives "-1.00". Appends to dst.
void FormatTwoDecimals(double x, PStr dst, int32_t capacity) {
  if (!dst) return;
  const double a = std::fabs(x) + 0.005;
  const int32_t i = SaturatingTruncate(a);
  const int32_t tenths = std::isfinite(a) ? std::clamp(SaturatingTruncate(a * 10 - double(i) * 10), 0, 9) : 0;
  const int32_t hundredths =
      std::isfinite(a) ? std::clamp(SaturatingTruncate(a * 100 - double(i) * 100 - tenths * 10), 0, 9) : 0;
  if (x < 0) AppendText(dst, "-", capacity);
  PStrAppendNumber(i, dst, 0, capacity);
  AppendText(dst, ".", capacity);
  PStrAppendNumber(tenths * 10 + hundredths, dst, 2, capacity);
}

// Unlike FormatTwoDecimals, this replaces what dst held.
void GainToText(float gain, PStr dst, int32_t capacity) {
  if (!dst) return;
  dst[0] = 0;
  FormatTwoDecimals(double(gain), dst, capacity);
}

// dst32 must hold 32 bytes: at most 31 characters and a zero are written, then ZxC2PStr works on
// the same buffer.
void CStringToPStr31(const char* src, uint8_t* dst32) {
  if (!dst32) return;
  char* text = reinterpret_cast<char*>(dst32);
  size_t n = 0;
  if (src) {
    while (n < 31 && src[n] != 0) ++n;
    std::memmove(text, src, n);
  }
  text[n] = 0;
  ZxC2PStr(text);
}

// The whole table up to the entry with null text is scanned, so the last matching id wins; a
// missing id or empty text gives an empty string and -7000.
int32_t LookupTextById(int32_t id, uint8_t* dst32, const IdText* table) {
  const char* found = "";
  for (const IdText* entry = table; entry && entry->text; ++entry) {
    if (entry->id == id) found = entry->text;
  }
  CStringToPStr31(found, dst32);
  return dst32 && dst32[0] == 0 ? -7000 : 0;
}

// Cuts dst to 10 characters, then appends a space and the first three characters of the value:
// 1234 gives " 123" and -5 gives " -5". dst needs 15 bytes.
void AppendNumberField(char* dst, int32_t value) {
  if (!dst) return;
  dst[10] = 0;
  size_t length = std::strlen(dst);
  dst[length++] = ' ';
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  const size_t n = std::min<size_t>(size_t(result.ptr - digits), 3);
  std::memcpy(dst + length, digits, n);
  dst[length + n] = 0;
}

// The first line no longer than n, else the last line cut to n: in "Gain Reduction\nGain Red\nGR",
// n = 8 gives "Gain Red", n = 1 gives "G" and a negative n gives an empty view.
std::string_view PickNameLine(std::string_view variants, int32_t n) {
  std::string_view last;
  while (true) {
    const size_t end = variants.find('\n');
    const std::string_view line = variants.substr(0, end);
    if (int32_t(line.size()) <= n) return line;
    last = line;
    if (end == std::string_view::npos) break;
    variants.remove_prefix(end + 1);
  }
  return last.substr(0, size_t(std::max(n, 0)));
}

}  // namespace hostlib
