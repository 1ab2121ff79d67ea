// kova-host's --cards option: the DSP cards our host's machine presents to the modules it loads,
// "TYPE[:DSPS][,TYPE[:DSPS]...]" (one DSP per card unless given).
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kova/klp_test.h"
#include "tools/kova/commands.h"

namespace kovahostcli {

extern const std::string_view kCardsOption;

// Nothing, with the reason in error, unless every card is a type of 0..255 with 1..8 DSPs.
std::optional<std::vector<KlpTestCard>> parseCards(std::string_view text, std::string& error);

// The commands with --cards added to the options of every one (each opens a module).
std::vector<Command> withCardsOption(std::span<const Command> commands);

}  // namespace kovahostcli
