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
#include "platform/kovahost/card_placement.h"
#include "tools/kova/commands.h"
#include "tools/kova/key_value.h"

namespace kovahostcli {

extern const std::string_view kCardsOption;

// Nothing, with the reason in error, unless every card is a type of 0..255 with 1..8 DSPs.
std::optional<std::vector<KlpTestCard>> parseCards(std::string_view text, std::string& error);

// The commands with --cards added to the options and the usage of every one (each opens a module).
// The command reads the cards with the module it names (readModuleRequest) and presents them to it
// when it loads it; a value that cannot be read ends it with a usage error before anything loads.
std::vector<Command> withCardsOption(std::span<const Command> commands);

// Where an instance ran: "instance.ID.dsp" is "card C dsp D" or "none", then the module's answer
// to the placement, the words of DSP code it loaded and whether it gave the DSP back.
void writePlacement(KeyValueWriter& writer, int32_t instance, const std::optional<kovahost::DSPPlacement>& placement);

}  // namespace kovahostcli
