// The command line of the picture tools, editor-snapshots and render-artwork:
// [--edition NAME] [--sheets] OUTDIR.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tools {

struct PictureArguments {
  bool help = false;  // -h, --help or "help": print the usage and do nothing else
  std::string_view edition;
  bool sheets = false;
  std::filesystem::path folder;
};

// Reads the arguments; `editions` lists the names --edition takes, the first being the one used
// without it, and --sheets is known only where `takesSheets`. Nothing, with the reason in error
// (naming the option or value), when the command line cannot be read. A folder named "help" or
// like an option is written "./help".
std::optional<PictureArguments> readPictureArguments(std::span<const std::string_view> arguments,
                                                     std::span<const std::string_view> editions, bool takesSheets,
                                                     std::string& error);

}  // namespace tools
