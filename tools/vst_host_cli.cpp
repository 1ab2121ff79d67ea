// vst-host: loads VST 2 plug-ins with our own host, for checking a built library by hand or from
// tests.
#include <algorithm>
#include <array>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command_line.h"
#include "tools/commands.h"

namespace vsthostcli {
namespace {

const std::array kCommands{
    Command{"info", "PLUGIN.so [--rate R] [--block N]",
            "load the plug-in and print its identity, parameters, programs and chunk size", kInfoOptions, runInfo},
    Command{"render",
            "PLUGIN.so IN.wav OUT.wav [--program N|NAME] [--set INDEX=VALUE ...] [--block N] [--double] [--rate R]",
            "run a sound file through the plug-in into a stereo file of the same length and rate, in the format\n"
            "      the output's extension names (.wav: 32-bit float WAV; also .flac .aiff .caf .ogg .opus .mp3 ...)",
            kRenderOptions, runRender, kRenderFlags},
    Command{"make-test-signal", "OUT.wav [--rate 48000] [--seconds 8]",
            "write the default input: drum-like hits over a 30 Hz to 16 kHz sweep, the same on every run",
            kMakeTestSignalOptions, runMakeTestSignal},
};

void printUsage(std::ostream& out) {
  out << "usage:\n";
  for (const Command& command : kCommands)
    out << "  vst-host " << command.name << ' ' << command.arguments << "\n      " << command.summary << '\n';
}

const Command* findCommand(std::string_view name) {
  for (const Command& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

int run(std::span<const std::string_view> arguments) {
  if (arguments.empty()) {
    printUsage(std::cerr);
    return kExitUsage;
  }
  if (arguments.front() == "--help" || arguments.front() == "help") {
    printUsage(std::cout);
    return kExitOk;
  }
  const Command* command = findCommand(arguments.front());
  if (command == nullptr) {
    std::cerr << "vst-host: unknown command " << arguments.front() << '\n';
    printUsage(std::cerr);
    return kExitUsage;
  }
  const auto rest = arguments.subspan(1);
  if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
    std::cout << "usage: vst-host " << command->name << ' ' << command->arguments << "\n    " << command->summary
              << '\n';
    return kExitOk;
  }
  std::string error;
  const auto line = CommandLine::parse(rest, command->options, command->flags, error);
  if (!line) {
    std::cerr << "vst-host " << command->name << ": " << error << '\n';
    std::cerr << "usage: vst-host " << command->name << ' ' << command->arguments << '\n';
    return kExitUsage;
  }
  return command->run(*line, std::cout, std::cerr);
}

}  // namespace
}  // namespace vsthostcli

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return vsthostcli::run(arguments);
}
