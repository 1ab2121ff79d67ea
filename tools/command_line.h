// Arguments of one vst-host command, and the locale-independent number conversions the commands
// use for what they read and print.
#pragma once

#include <charconv>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace vsthostcli {

class CommandLine {
 public:
  // Splits arguments into positionals, "--name value" options and "--name" flags. Unknown options,
  // any other argument that starts with a dash among them, and options without a value are refused
  // with a message in error.
  static std::optional<CommandLine> parse(std::span<const std::string_view> arguments,
                                          std::span<const std::string_view> knownOptions, std::string& error);
  static std::optional<CommandLine> parse(std::span<const std::string_view> arguments,
                                          std::span<const std::string_view> knownOptions,
                                          std::span<const std::string_view> knownFlags, std::string& error);

  const std::vector<std::string_view>& positional() const noexcept { return positionals; }
  std::optional<std::string_view> option(std::string_view name) const;
  // Every value of an option that may be given more than once, in the order given.
  std::vector<std::string_view> options(std::string_view name) const;
  bool flag(std::string_view name) const;

 private:
  struct Option {
    std::string_view name;
    std::string_view value;
  };

  std::vector<std::string_view> positionals;
  std::vector<Option> givenOptions;
  std::vector<std::string_view> givenFlags;
};

// The whole text must be the number.
template <typename Number>
std::optional<Number> parseNumber(std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// Shortest text that reads back as the same value.
template <typename Number>
std::string formatNumber(Number value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

// The refusal of an output that names a folder ("OUT is a folder; WHO wants the name of the file to
// write"), or nothing when it names none. Commands check it with the rest of their command line,
// before anything is loaded.
std::optional<std::string> outputFolderRefusal(const std::filesystem::path& output, std::string_view who);

// A file a command reads or loads, and what it is to the command ("the input file", "the module").
struct CommandInput {
  std::filesystem::path path;
  std::string_view what;
};

// The refusal of an output that is one of the command's inputs, under the name it was given or any
// other (a link, "./", ".."): written, it would take the place of what the command works from, and
// every later command on it would fail. Told by the file's identity, so only inputs that exist
// count. Nothing when the output is none of them.
std::optional<std::string> inputOverwriteRefusal(const std::filesystem::path& output,
                                                 std::span<const CommandInput> inputs, std::string_view who);

// A sample rate in Hz from the command line: a positive number up to kMaxSampleRate. Nothing, with
// "--rate wants ..." in error, otherwise.
inline constexpr double kMaxSampleRate = 1'000'000.0;
std::optional<double> parseSampleRate(std::string_view text, std::string& error);

template <typename Number>
requires std::is_integral_v<Number> std::string formatHex(Number value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, 16);
  return "0x" + std::string(buffer, result.ptr);
}

}  // namespace vsthostcli
