// vst-host: loads VST 2 plug-ins with our own host, for checking a built library by hand or from
// tests.
#include <algorithm>
#include <array>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command_line.h"
#include "tools/command_front_end.h"
#include "tools/commands.h"

namespace vsthostcli {
namespace {

// Table of subcommands. In each entry the third field equals the number of positional arguments in
// its usage string (1, 3, 1). Only render also passes a flags table, kRenderFlags, besides its
// options.
const std::array kCommands{
    Command{"info", "PLUGIN.so [--rate R] [--block N]", 1,
            "load the plug-in and print its identity, parameters, programs and chunk size", kInfoOptions, runInfo},
    Command{"render",
            "PLUGIN.so IN.wav OUT.wav [--program N|NAME] [--set INDEX=VALUE ...] [--block N] [--double] [--rate R]", 3,
            "run a sound file through the plug-in into a stereo file of the same length and rate, in the format\n"
            "      the output's extension names (.wav: 32-bit float WAV; also .flac .aiff .caf .ogg .opus .mp3 ...)",
            kRenderOptions, runRender, kRenderFlags},
    Command{"make-test-signal", "OUT.wav [--rate 48000] [--seconds 8]", 1,
            "write the default input: drum-like hits over a 30 Hz to 16 kHz sweep, the same on every run",
            kMakeTestSignalOptions, runMakeTestSignal},
};

// Hands the whole table to runCommandTable under the name vst-host, and returns its result
// unchanged.
int run(std::span<const std::string_view> arguments) {
  return runCommandTable("vst-host", kCommands, arguments);
}

}  // namespace
}  // namespace vsthostcli

int main(int argc, char** argv) {
  // Starting at argv + 1 leaves out the program name, so an empty command line gives an empty
  // vector. The views point into argv, which lasts until main returns.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  // The command's result becomes the process exit status.
  return vsthostcli::run(arguments);
}
