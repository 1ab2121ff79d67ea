// Typed value entry for the main-page knobs: the text the entry field opens with, and the
// normalised parameter value a typed number stands for. Locale-independent, no allocation but the
// opening text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace emberline2 {

// The number at the start of text, read the way C's atof reads it: leading white space, a sign,
// decimal or 0x-hexadecimal digits with an optional exponent, inf and nan. 0 when the text starts
// with no number; a number beyond the double range reads as an infinity, one below it as 0.
double leadingNumber(std::string_view text) noexcept;

// The display value as the entry field first shows it: two decimals for Drive and Release, one for
// the other main-page knobs (tags 4 to 14), empty for every other tag.
std::string valueEntryText(std::int32_t tag, float displayValue);

// The normalised value that `entered` (in the knob's display units) gives the knob with this tag,
// limited to 0..1; 0 for an entry no value answers (a logarithm of a negative number) and for tags
// outside 4..14. fineTuneScale is the FineTune factor that spreads the dB ranges.
float typedParameterValue(std::int32_t tag, float entered, float fineTuneScale) noexcept;

}  // namespace emberline2
