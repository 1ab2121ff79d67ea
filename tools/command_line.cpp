/*
 * Parses one command's arguments into positionals, option values and flags, and gives commands
 * shared checks for output paths and sample rates. parse records views into the given arguments,
 * so those strings must outlive the returned CommandLine. option, options and flag then search
 * what parse recorded.
 */
#include "tools/command_line.h"

#include <algorithm>

#include "tools/partial_file.h"

namespace vsthostcli {

namespace {

bool contains(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::optional<CommandLine> CommandLine::parse(std::span<const std::string_view> arguments,
                                              std::span<const std::string_view> knownOptions, std::string& error) {
  return parse(arguments, knownOptions, {}, error);
}

std::optional<CommandLine> CommandLine::parse(std::span<const std::string_view> arguments,
                                              std::span<const std::string_view> knownOptions,
                                              std::span<const std::string_view> knownFlags, std::string& error) {
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!argument.starts_with('-')) {
      line.positionals.push_back(argument);
      continue;
    }
    // Our options all start with two dashes; a file named like an option ("-x") is a typo, not a
    // wish, and would otherwise be loaded or written as one. No option has an empty name.
    const std::string_view name = argument.starts_with("--") ? argument.substr(2) : std::string_view();
    // Flags are tested before options, so a name in both lists counts as a flag.
    if (contains(knownFlags, name)) {
      line.givenFlags.push_back(name);
      continue;
    }
    if (!contains(knownOptions, name)) {
      error = "unknown option " + std::string(argument);
      return std::nullopt;
    }
    if (i + 1 >= arguments.size()) {
      error = "option " + std::string(argument) + " needs a value";
      return std::nullopt;
    }
    // The next argument is taken as the value even when it starts with a dash, so "--gain -3"
    // gives gain the value "-3".
    line.givenOptions.push_back({name, arguments[++i]});
  }
  return line;
}

std::optional<std::string_view> CommandLine::option(std::string_view name) const {
  // The last one given wins, as usual on command lines.
  const auto found =
      std::find_if(givenOptions.rbegin(), givenOptions.rend(), [name](const Option& o) { return o.name == name; });
  // For "--rate 44100 --rate 48000", the search from the back finds 48000.
  if (found == givenOptions.rend()) return std::nullopt;
  return found->value;
}

std::vector<std::string_view> CommandLine::options(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const Option& o : givenOptions)
    if (o.name == name) values.push_back(o.value);
  return values;
}

bool CommandLine::flag(std::string_view name) const {
  return contains(givenFlags, name);
}

std::optional<std::string> outputFolderRefusal(const std::filesystem::path& output, std::string_view who) {
  std::error_code failure;
  // A path that does not exist or cannot be examined counts as no folder, because the error code
  // turns failure into false.
  if (!std::filesystem::is_directory(output, failure)) return std::nullopt;
  return output.string() + " is a folder; " + std::string(who) + " wants the name of the file to write";
}

std::optional<std::string> inputOverwriteRefusal(const std::filesystem::path& output,
                                                 std::span<const CommandInput> inputs, std::string_view who) {
  // The first input that is the same file as the output names the refusal.
  for (const CommandInput& input : inputs)
    if (sameFile(input.path, output))
      return output.string() + " is " + std::string(input.what) + "; " + std::string(who) +
             " never overwrites its inputs";
  return std::nullopt;
}

std::optional<double> parseSampleRate(std::string_view text, std::string& error) {
  const auto rate = parseNumber<double>(text);
  // NaN fails the greater-than-zero test and infinity the upper bound, so both are refused, as are
  // zero, negatives and partial numbers. For example, "0" gives "--rate wants a positive number of
  // Hz up to 1000000, not 0".
  if (rate && *rate > 0.0 && *rate <= kMaxSampleRate) return rate;
  error = "--rate wants a positive number of Hz up to " + formatNumber(static_cast<long>(kMaxSampleRate)) + ", not " +
          std::string(text);
  return std::nullopt;
}

}  // namespace vsthostcli
