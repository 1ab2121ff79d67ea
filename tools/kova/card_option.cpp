/*
 * Parses the --cards text into test cards, adds --cards to command rows, and writes where an
 * instance was placed. parseCards walks comma-separated items, each a type with an optional colon
 * and DSP count, and stops with a message at the first empty or out-of-range item. withCardsOption
 * copies each command row and points its options and usage at storage kept in static deques.
 * writePlacement emits the placement of one instance as key-value lines.
 */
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
constexpr std::string_view kCardsSyntax = " [--cards TYPE[:DSPS][,...]]";
constexpr std::string_view kItemsWanted = "TYPE[:DSPS] items (type 0..255, 1..8 DSPs) separated by commas";

// Both bounds are inclusive; text that does not parse and values outside them both give nothing.
std::optional<int32_t> parseField(std::string_view text, int32_t low, int32_t high) {
  const auto value = vsthostcli::parseNumber<int32_t>(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::vector<KlpTestCard>> parseCards(std::string_view text, std::string& error) {
  std::vector<KlpTestCard> cards;
  const std::string_view whole = text;
  // Each pass takes one item up to the next comma. For "3:2,7" the first item gives type 3 with 2
  // DSPs, text becomes "7", and that item gives type 7 with the default of 1 DSP before the loop
  // returns both cards.
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t colon = item.find(':');
    const auto type = parseField(item.substr(0, colon), 0, kMaximumCardType);
    const auto dsps = colon == std::string_view::npos ? std::optional<int32_t>(1)
                                                      : parseField(item.substr(colon + 1), 1, kMaximumDSPs);
    // Checked before the range test, so "", "3," and "3,,4" report an empty item quoting the whole
    // option rather than a bad one.
    if (item.empty()) {
      error = "--cards \"" + escapedText(whole) + "\" has an empty item; it wants " + std::string(kItemsWanted);
      return std::nullopt;
    }
    if (!type || !dsps) {
      error = "--cards wants " + std::string(kItemsWanted) + ", not \"" + escapedText(item) + "\"";
      return std::nullopt;
    }
    KlpTestCard card;
    card.type = *type;
    card.dspCount = *dsps;
    // Every card gets the same cycle rate, whatever its type.
    card.info = KlpTestInfoRecord(kCyclesPerSecond);
    cards.push_back(card);
    if (comma == std::string_view::npos) return cards;
    text.remove_prefix(comma + 1);
  }
}

std::vector<Command> withCardsOption(std::span<const Command> commands) {
  // The option lists and usage texts live as long as the program: commands keep views of them.
  static std::deque<std::vector<std::string_view>> lists;
  static std::deque<std::string> usages;
  std::vector<Command> extended;
  // Taken by value: the copy is changed and the caller's rows stay untouched.
  for (Command command : commands) {
    auto& options = lists.emplace_back(command.options.begin(), command.options.end());
    options.push_back(kCardsOption);
    command.options = options;
    command.arguments = usages.emplace_back(std::string(command.arguments) + std::string(kCardsSyntax));
    extended.push_back(command);
  }
  return extended;
}

void writePlacement(KeyValueWriter& writer, int32_t instance, const std::optional<kovahost::DSPPlacement>& placement) {
  const std::string key = "instance." + std::to_string(instance) + ".dsp";
  // A placement on card 0 is printed as "none", yet its result, code words and release still
  // follow.
  const bool placed = placement && placement->card != 0;
  writer.word(key, placed ? "card " + std::to_string(placement->card) + " dsp " + std::to_string(placement->dsp)
                          : std::string("none"));
  // With no placement at all only the "none" line is written.
  if (!placement) return;
  writer.number(key + ".result", placement->result);
  writer.number(key + ".code_words", placement->codeWords);
  writer.number(key + ".released", placement->released ? 1 : 0);
}

}  // namespace kovahostcli
