// Typed value entry for the main-page knobs: the text the entry field opens with, and the
// normalised parameter value a typed number stands for. Each edition lists its knobs with the law
// of their display units; the functions without a list are the full edition's. Locale-independent,
// no allocation but the opening text.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace emberline2 {

// How a knob's display units (a) turn back into its normalised value; F is the FineTune scale.
enum class EntryLaw : std::uint8_t {
  Drive,     // (a + 24F) / 48F
  Percent,   // a / 100
  Release,   // ln(4a) / ln 16
  Shelf,     // (a + 12F) / 24F
  HighFreq,  // ln(a / 1000) / ln 16
  LowFreq,   // ln(a / 25) / ln 16
  Level,     // (a + 12 sqrt F) / 24 sqrt F
};

struct EntryRule {
  std::int32_t tag;
  EntryLaw law;
};

// The full edition's main-page knobs, Drive (4) to Output (14).
inline constexpr std::array<EntryRule, 11> kFullEditionEntryRules{{
    {4, EntryLaw::Drive},
    {5, EntryLaw::Percent},
    {6, EntryLaw::Percent},
    {7, EntryLaw::Release},
    {8, EntryLaw::Shelf},
    {9, EntryLaw::Shelf},
    {10, EntryLaw::HighFreq},
    {11, EntryLaw::LowFreq},
    {12, EntryLaw::Percent},
    {13, EntryLaw::Level},
    {14, EntryLaw::Level},
}};

// The number at the start of text, read the way C's atof reads it: leading white space, a sign,
// decimal or 0x-hexadecimal digits with an optional exponent, inf and nan. 0 when the text starts
// with no number; a number beyond the double range reads as an infinity, one below it as 0.
double leadingNumber(std::string_view text) noexcept;

// The display value as the entry field first shows it: two decimals for Drive and Release, one for
// the other knobs of the list, empty for every other tag.
std::string valueEntryText(std::span<const EntryRule> rules, std::int32_t tag, float displayValue);
std::string valueEntryText(std::int32_t tag, float displayValue);

// The normalised value that `entered` (in the knob's display units) gives the knob with this tag,
// limited to 0..1; 0 for an entry no value answers (a logarithm of a negative number or of 0) and
// for tags not in the list. fineTuneScale is the FineTune factor that spreads the dB ranges.
float typedParameterValue(std::span<const EntryRule> rules, std::int32_t tag, float entered,
                          float fineTuneScale) noexcept;
float typedParameterValue(std::int32_t tag, float entered, float fineTuneScale) noexcept;

}  // namespace emberline2
