#include "tools/kova/card_option.h"

#include <deque>

namespace kovahostcli {

const std::string_view kCardsOption = "cards";

namespace {

constexpr int32_t kMaximumDSPs = 8;
constexpr int32_t kMaximumCardType = 255;
// Each simulated DSP runs 100 million instruction cycles a second: 1133 instructions a sample at
// 44.1 kHz.
constexpr int32_t kCyclesPerSecond = 100000000;

std::optional<int32_t> parseField(std::string_view text, int32_t low, int32_t high) {
  const auto value = vsthostcli::parseNumber<int32_t>(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::vector<KlpTestCard>> parseCards(std::string_view text, std::string& error) {
  std::vector<KlpTestCard> cards;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t colon = item.find(':');
    const auto type = parseField(item.substr(0, colon), 0, kMaximumCardType);
    const auto dsps = colon == std::string_view::npos ? std::optional<int32_t>(1)
                                                      : parseField(item.substr(colon + 1), 1, kMaximumDSPs);
    if (!type || !dsps) {
      error = "--cards wants TYPE[:DSPS] items (type 0..255, 1..8 DSPs) separated by commas, not " + std::string(item);
      return std::nullopt;
    }
    KlpTestCard card;
    card.type = *type;
    card.dspCount = *dsps;
    card.info = KlpTestInfoRecord(kCyclesPerSecond);
    cards.push_back(card);
    if (comma == std::string_view::npos) return cards;
    text.remove_prefix(comma + 1);
  }
}

std::vector<Command> withCardsOption(std::span<const Command> commands) {
  // The option lists live as long as the program: commands keep spans of them.
  static std::deque<std::vector<std::string_view>> lists;
  std::vector<Command> extended;
  for (Command command : commands) {
    auto& options = lists.emplace_back(command.options.begin(), command.options.end());
    options.push_back(kCardsOption);
    command.options = options;
    extended.push_back(command);
  }
  return extended;
}

}  // namespace kovahostcli
