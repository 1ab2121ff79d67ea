// The host sees every control value as a signed 32-bit number spanning 0x80000000 (the minimum of
// the control's range) to 0x7FFFFFFF (its maximum). These free functions map between that number
// and a control's own value; controls, views and chunks share them so the laws cannot drift apart.
// Every mapping answers a degenerate range (minimum equal to maximum, an index range of one, a
// step of zero) and NaN without dividing by zero or converting an out-of-range double.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace hostlib {

inline constexpr std::int32_t kControlMin = INT32_MIN;  // 0x80000000
inline constexpr std::int32_t kControlMax = INT32_MAX;  // 0x7FFFFFFF

// Conversion toward zero to 32 bits, saturating at the ends; NaN gives the minimum.
std::int32_t TruncateToControl(double x) noexcept;
// The same after rounding half up.
std::int32_t RoundToControl(double x) noexcept;

// Linear law; the range may be given in either order.
std::int32_t ValueToControl(double x, double min, double max) noexcept;
double ControlToValue(std::int32_t v, double min, double max) noexcept;

// Index law for discrete controls; out-of-range indices clamp.
std::int32_t IndexToControl(std::int32_t i, std::int32_t min, std::int32_t max) noexcept;
std::int32_t ControlToIndex(std::int32_t v, std::int32_t min, std::int32_t max) noexcept;

// Logarithmic law: linear in ln x. The logarithm of a value <= 0 counts as 0.
std::int32_t LogValueToControl(double x, double min, double max) noexcept;
double LogControlToValue(std::int32_t v, double min, double max) noexcept;

// Piecewise-linear law: n segments between points[0..n]; weights[0..n-1] are the shares of the
// control range the segments take (they add up to 1). The pair is an exact round trip: a stored
// value read as a double and written back is the same stored value.
std::int32_t PiecewiseValueToControl(double x, const double* points, const double* weights, int n) noexcept;
double PiecewiseControlToValue(std::int32_t v, const double* points, const double* weights, int n) noexcept;

// Rounds x to the step of the segment of bounds[0..n] it lies in (steps[n] outside all of them).
// A step of zero leaves x as it is.
double QuantizeToStep(double x, const double* bounds, const double* steps, int n) noexcept;

// One entry of a unit-prefix table: ascending factors, the empty prefix with factor 1 among them
// when plain values are to be parsed.
struct UnitPrefix {
  const char* text;
  double factor;
};
using UnitPrefixTable = std::span<const UnitPrefix>;

// The value text of a continuous control: x with `decimals` places (fewer when the width asks for
// it), the unit prefix that fits |x|, and the unit when there is room; "*" when the number does not
// fit. Locale-independent.
std::string FormatControlValue(double x, int decimals, const std::string& unit, int width, UnitPrefixTable table,
                               bool addSpace);

// Reads "number [prefix][unit]" as typed by the user; throws CTMXError -7401 for a text without a
// number, with extra words or with an unknown prefix. Non-finite numbers are refused too.
double ParseControlText(const char* text, const std::string& unit, UnitPrefixTable table,
                        const std::string& defaultWord);

}  // namespace hostlib
