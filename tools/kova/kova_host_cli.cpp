// kova-host: loads KOVA modules with our own host, for checking a built module by hand or from
// tests. Every command prints one key=value line per fact.
#include <algorithm>
#include <array>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command_front_end.h"
#include "tools/kova/card_option.h"
#include "tools/kova/chunk_files.h"
#include "tools/kova/commands.h"
#if KOVA_HOST_EDITOR
#include "tools/kova/editor_command.h"
#endif

namespace kovahostcli {
namespace {

// One entry per command: its name, usage, the count of positional arguments that usage names (3
// for render's MODULE.so IN.wav OUT.wav), a description, its options and its runner; render also
// lists its flags. The view, render and editor entries exist only when their build switches are
// set, so the table's length depends on the build.
const std::array kCommands{
    Command{"info", "MODULE.so [--open registered|host-open|both]", 1,
            "open the module and print its group name, its types and their answers to capability queries 0 to 60",
            kInfoOptions, runInfo},
    Command{"selectors", "MODULE.so [--open registered|host-open|both]", 1,
            "fetch the entry of every routine selector and call every instance selector with an unknown type, "
            "instance 0 and a live instance of the first type",
            kSelectorsOptions, runSelectors},
    Command{"controls", "MODULE.so [--type ID] [--rate R] [--set N=VALUE ...] [--read-chunk ID FILE]", 1,
            "create an instance and print every control: name, mapping, steps, default, value and texts; latency",
            kControlsOptions, runControls},
    Command{"chunk",
            "MODULE.so [--type ID] [--rate R] [--set N=VALUE ...] [--write-chunk ID FILE] [--read-chunk ID FILE]",
            1,
            "create an instance and print the size and SHA-256 of every chunk it offers; write or apply one chunk\n"
            "      (a refused state chunk All_ leaves the plug-in as it was; an instance that nothing changed keeps it\n"
            "      for the next save and lists it as it came, one changed by --set lists its own state)",
            kChunkOptions, runChunk},
#if KOVA_HOST_VIEW
    Command{"view", "MODULE.so OUT.png [--type ID] [--click X,Y] [--drag X,Y,DX,DY] [--key CODE]", 2,
            "create an instance, send the mouse and key events through the view requests, draw its view into a PNG "
            "and print the control values",
            kViewOptions, runView},
#endif
#if KOVA_HOST_RENDER
    Command{"render",
            "MODULE.so IN.wav OUT.wav [--type ID] [--rate R] [--offline] [--set N=VALUE ...] [--bypass] [--quantum N]",
            3,
            "render a mono or stereo sound file through an instance, in real time through the engine callback or "
            "offline, into a file of the same length in the format its extension names\n"
            "      (.wav: 32-bit float WAV; also .flac .aiff .caf .ogg .opus .mp3 ...)",
            kRenderOptions, runRender, kRenderFlags},
#endif
#if KOVA_HOST_EDITOR
    Command{"editor", "MODULE.so [--type ID] [--rate R] OUT.png", 2,
            "open an instance's editor in an X11 window of ours and save its pixels as a PNG file", kEditorOptions,
            runEditor},
#endif
};

// Options that take two values; the front end hands them to the command as one value whose two
// parts a zero byte separates.
constexpr std::string_view kPairOptions[] = {"--write-chunk", "--read-chunk"};

// Hands the arguments after the program name to the shared front end, and its answer becomes the
// process's exit code through main.
int run(std::span<const std::string_view> arguments) {
  // Static, so the table with withCardsOption applied is built on the first call only and kept for
  // the life of the process.
  static const std::vector<Command> commands = withCardsOption(kCommands);
  // kPairOptions lets --write-chunk and --read-chunk take two values, which reach the command
  // joined by kPairSeparator.
  return vsthostcli::runCommandTable("kova-host", commands, arguments, kPairOptions, kPairSeparator);
}

}  // namespace
}  // namespace kovahostcli

int main(int argc, char** argv) {
  // Skips argv[0]; the views point into argv, which lives as long as the process, so they stay
  // valid through the whole run.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return kovahostcli::run(arguments);
}
