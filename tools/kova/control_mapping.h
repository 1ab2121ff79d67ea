// The control value mapping a host can tell from outside: a discrete control of two steps is an
// on/off switch, other discrete controls an index; a continuous control is linear when its value
// text at the middle of the 32-bit range lies halfway between the texts at the ends, logarithmic
// when it lies at their geometric mean, and piecewise otherwise.
#pragma once

#include <optional>
#include <string_view>

namespace kovahostcli {

// The number a value text starts with, scaled by a unit prefix (k, M, m, u) when one follows it
// ("1.5 kHz" is 1500); nothing when the text does not start with a number.
std::optional<double> valueOfText(std::string_view text);

// "linear", "index", "on-off", "log" or "piecewise"; continuous controls whose texts hold no
// numbers count as linear.
std::string_view mappingName(bool continuous, int32_t steps, std::string_view minText, std::string_view midText,
                             std::string_view maxText);

}  // namespace kovahostcli
