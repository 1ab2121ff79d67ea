// The front end that vst-host and kova-host share: the usage text, finding the command, `--help`,
// and parsing the command's options before it runs.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/commands.h"

namespace vsthostcli {

// Runs the command named by arguments[0] with the rest. Options named in `pairOptions` take two
// values, which the command receives as one value whose parts `pairSeparator` separates.
int runCommandTable(std::string_view program, std::span<const Command> commands,
                    std::span<const std::string_view> arguments, std::span<const std::string_view> pairOptions = {},
                    char pairSeparator = '\0');

}  // namespace vsthostcli
