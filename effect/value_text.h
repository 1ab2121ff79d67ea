// Number formatting shared by the parameter texts, the readout and the value displays, plus the
// string converters the displays are configured with. Everything here is locale-independent and
// allocation-free, so it may be called from any thread.
#pragma once

#include <cstdint>

// Returns value nudged so that truncating it to `decimals` decimals rounds half away from zero.
// The nudge starts at a fractional remainder of 0.49999 rather than 0.5, so the caller truncates;
// a value that needs no nudge comes back unchanged. Negative `decimals` work on tens, hundreds, ...
double roundToDecimals(double value, int32_t decimals) noexcept;

// Writes value with `decimals` decimals into an 8-character field (sign, integer numerals, point,
// decimals); `text` needs room for 9 bytes. Decimals that do not fit the field are dropped, and a
// full field ends with the point. When the integer part itself does not fit (more than 7 numerals,
// or 6 with a minus), or the value is NaN or infinite, `text` is left untouched.
void floatToStringDecimals(float value, int32_t decimals, char* text) noexcept;

// Eight significant characters: the integer part, a point and as many truncated fractional
// numerals as fill 8 characters, a minus counting as one ("3.000000", "10.00000", "-3.00000").
// At most maxLen - 1 characters are kept; nothing is written when maxLen < 1. An integer part too
// wide for the field, NaN and infinities give an empty text.
void float2string(float value, char* text, int32_t maxLen) noexcept;

// String converters for the value displays, which hold display units rather than normalised
// values. Each writes a zero-terminated text of at most a few dozen characters (callers pass 64
// bytes) and starts from an empty one: NaN, infinities and values whose integer part would not fit
// an int32 leave it empty.
void percentStringConvert(float value, char* text) noexcept;     // 0.199 -> "19.9%", 1.234 -> "123%"
void dBStringConvert(float value, char* text) noexcept;          // gain factor 0.5 -> "-6.0dB"
void dBFSStringConvert(float value, char* text) noexcept;        // 0.5 -> "-6.0dBFS"
void intStringConvert(float value, char* text) noexcept;         // 9.99 -> "9"
void multiplierStringConvert(float value, char* text) noexcept;  // 1.25 -> "x1.25"
void samplesStringConvert(float value, char* text) noexcept;     // 639 -> "639smps"
void msStringConvert(float value, char* text) noexcept;          // 0.5 -> "0.500ms", 3000 -> "3.000s"
