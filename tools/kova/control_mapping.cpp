#include "tools/kova/control_mapping.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kovahostcli {

namespace {

// Texts carry a few decimals only; a value within this share of the range counts as equal.
constexpr double kTolerance = 0.02;

struct Prefix {
  char letter;
  double factor;
};
constexpr Prefix kPrefixes[] = {{'k', 1e3}, {'M', 1e6}, {'m', 1e-3}, {'u', 1e-6}};

bool near(double value, double expected, double span) { return std::fabs(value - expected) <= kTolerance * span; }

}  // namespace

std::optional<double> valueOfText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0.0;
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  std::string_view rest(ptr, static_cast<std::size_t>(text.data() + text.size() - ptr));
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  // A prefix letter counts only in front of a unit: "m" alone is a unit (metres), "ms" is not.
  if (rest.size() >= 2)
    for (const Prefix& prefix : kPrefixes)
      if (rest.front() == prefix.letter) return value * prefix.factor;
  return value;
}

std::string_view mappingName(bool continuous, int32_t steps, std::string_view minText, std::string_view midText,
                             std::string_view maxText) {
  if (!continuous) return steps == 2 ? "on-off" : "index";
  const auto low = valueOfText(minText);
  const auto middle = valueOfText(midText);
  const auto high = valueOfText(maxText);
  if (!low || !middle || !high || *low == *high) return "linear";
  const double span = std::fabs(*high - *low);
  if (near(*middle, (*low + *high) / 2.0, span)) return "linear";
  if (*low > 0.0 && *high > 0.0 && near(*middle, std::sqrt(*low * *high), span)) return "log";
  return "piecewise";
}

}  // namespace kovahostcli
