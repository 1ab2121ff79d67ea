// The library's number-formatting toolbox: numbers written into length-prefixed texts through the
// host's number-to-text routine, and host numbers read as doubles. Controls format their own
// values (FormatControlValue); these serve processes and views that build texts for the host.
// FormatTwoDecimals lives beside GainToText, its clearing form, in pstring.h.
#pragma once

#include <cstdint>

#include "hostlib/core/pstring.h"

namespace hostlib {

// Appends the decimal text of number, zero-padded to width after the sign: -5 with width 3
// gives "-05".
void PStrAppendPaddedNumber(int32_t number, PStr text, int32_t width, int32_t capacity = kPStrCapacity256);

// Appends x with `decimals` places (0 to 9), rounded half up on the magnitude after a bias of
// 0.05 of the last place, a fraction that reaches a whole carried into the integer part:
// 9.9999 with 2 places gives "10.00". The sign is written only when the rounded text is not zero.
void FormatDecimals(double x, PStr text, int32_t decimals, int32_t capacity = kPStrCapacity256);
// The same, but an integer part of 0 is left out unless keepZero is set: -0.5 with 1 place gives
// "-.5", or "-0.5" with keepZero.
void FormatDecimalsNoLeadingZero(double x, PStr text, int32_t decimals, bool keepZero,
                                 int32_t capacity = kPStrCapacity256);

// A host number (16.16 fixed point) as a double, through the host's conversion.
double HostValueToDouble(int32_t value);
// That double rounded half up.
int32_t HostValueToRoundedInt(int32_t value);

}  // namespace hostlib
