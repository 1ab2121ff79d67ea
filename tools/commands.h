// The commands of vst-host. A new command is a function of this shape and one row in the table in
// vst_host_cli.cpp.
#pragma once

#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "tools/command_line.h"

namespace vsthostcli {

enum ExitCode : int {
  kExitOk = 0,
  // The plug-in could not be loaded, could not do what was asked (a parameter, program, type,
  // control or chunk it does not have) or did not behave, or a file could not be read or written.
  kExitFailure = 1,
  // The command line is wrong; nothing was loaded.
  kExitUsage = 2,
};

// "cannot load PATH: why", naming the path once whether or not the reason names it already.
inline std::string cannotLoad(std::string_view path, std::string_view reason) {
  const bool named = reason.starts_with(path) && reason.substr(path.size()).starts_with(": ");
  return "cannot load " + std::string(named ? reason : std::string(path) + ": " + std::string(reason));
}

// Messages go to err, a line each; the front end starts every line with the tool and the command.
using CommandFunction = int (*)(const CommandLine& line, std::ostream& out, std::ostream& err);

struct Command {
  std::string_view name;
  std::string_view arguments;  // usage after the command's name
  std::size_t positionals;     // the most arguments it takes that are not options
  std::string_view summary;
  std::span<const std::string_view> options;  // names without the leading "--"
  CommandFunction run;
  std::span<const std::string_view> flags = {};  // options without a value
};

// Loads a plug-in and prints what it tells a host about itself.
int runInfo(const CommandLine& line, std::ostream& out, std::ostream& err);
extern const std::string_view kInfoOptions[2];

// Runs a sound file through a plug-in into a new one and prints what it measured on the way.
int runRender(const CommandLine& line, std::ostream& out, std::ostream& err);
extern const std::string_view kRenderOptions[4];
extern const std::string_view kRenderFlags[1];

// Writes the bundled default input.
int runMakeTestSignal(const CommandLine& line, std::ostream& out, std::ostream& err);
extern const std::string_view kMakeTestSignalOptions[2];

}  // namespace vsthostcli
