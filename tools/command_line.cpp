#include "tools/command_line.h"

#include <algorithm>

namespace vsthostcli {

std::optional<CommandLine> CommandLine::parse(std::span<const std::string_view> arguments,
                                              std::span<const std::string_view> knownOptions, std::string& error) {
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!argument.starts_with("--")) {
      line.positionals.push_back(argument);
      continue;
    }
    const std::string_view name = argument.substr(2);
    if (std::find(knownOptions.begin(), knownOptions.end(), name) == knownOptions.end()) {
      error = "unknown option " + std::string(argument);
      return std::nullopt;
    }
    if (i + 1 >= arguments.size()) {
      error = "option " + std::string(argument) + " needs a value";
      return std::nullopt;
    }
    line.options.push_back({name, arguments[++i]});
  }
  return line;
}

std::optional<std::string_view> CommandLine::option(std::string_view name) const {
  // The last one given wins, as usual on command lines.
  const auto found = std::find_if(options.rbegin(), options.rend(), [name](const Option& o) { return o.name == name; });
  if (found == options.rend()) return std::nullopt;
  return found->value;
}

}  // namespace vsthostcli
