#include "hostlib/process/number_format.h"

#include <algorithm>
#include <cmath>

#include "hostlib/core/conversions.h"
#include "hostlib/process/control_value_mapping.h"
#include "platform/kova/zellext.h"

namespace hostlib {

namespace {

constexpr int32_t kMaxDecimals = 9;  // the fraction's places must fit a 32-bit number

// |x| rounded to n places, as its integer part and its fraction in units of the last place.
struct RoundedMagnitude {
  int32_t whole = 0;
  int32_t fraction = 0;
  bool IsZero() const noexcept { return whole == 0 && fraction == 0; }
};

RoundedMagnitude RoundMagnitude(double x, int32_t places) {
  const double scale = std::pow(10.0, places);
  const double a = std::fabs(x) + 0.05 / scale;
  RoundedMagnitude rounded;
  rounded.whole = SaturatingTruncate(a);
  // An infinite or NaN x keeps no fraction; a huge one saturates its integer part.
  if (!std::isfinite(a)) return rounded;
  const double fraction = std::floor((a - std::trunc(a)) * scale + 0.5);
  if (fraction >= scale) {
    if (rounded.whole < INT32_MAX) ++rounded.whole;
  } else {
    rounded.fraction = int32_t(fraction);
  }
  return rounded;
}

void AppendDecimals(double x, PStr text, int32_t decimals, bool writeZeroWhole, int32_t capacity) {
  if (!text) return;
  const int32_t places = std::clamp(decimals, 0, kMaxDecimals);
  const RoundedMagnitude rounded = RoundMagnitude(x, places);
  if (x < 0 && !rounded.IsZero()) PStrAppendText(text, "-", capacity);
  if (rounded.whole != 0 || writeZeroWhole) PStrAppendNumber(rounded.whole, text, 0, capacity);
  if (places == 0) return;
  PStrAppendText(text, ".", capacity);
  PStrAppendNumber(rounded.fraction, text, places, capacity);
}

}  // namespace

void PStrAppendPaddedNumber(int32_t number, PStr text, int32_t width, int32_t capacity) {
  PStrAppendNumber(number, text, width, capacity);
}

void FormatDecimals(double x, PStr text, int32_t decimals, int32_t capacity) {
  AppendDecimals(x, text, decimals, true, capacity);
}

void FormatDecimalsNoLeadingZero(double x, PStr text, int32_t decimals, bool keepZero, int32_t capacity) {
  AppendDecimals(x, text, decimals, keepZero, capacity);
}

double HostValueToDouble(int32_t value) {
  return ZxFixedToDouble(value);
}

int32_t HostValueToRoundedInt(int32_t value) {
  return RoundToControl(HostValueToDouble(value));
}

}  // namespace hostlib
