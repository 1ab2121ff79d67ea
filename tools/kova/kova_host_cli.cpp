// kova-host: loads KOVA modules with our own host, for checking a built module by hand or from
// tests. Every command prints one key=value line per fact.
#include <algorithm>
#include <array>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kova/chunk_files.h"
#include "tools/kova/commands.h"
#if KOVA_HOST_EDITOR
#include "tools/kova/editor_command.h"
#endif

namespace kovahostcli {
namespace {

const std::array kCommands{
    Command{"info", "MODULE.so [--open registered|host-open|both]",
            "open the module and print its group name, its types and their answers to capability queries 0 to 60",
            kInfoOptions, runInfo},
    Command{"selectors", "MODULE.so [--open registered|host-open|both]",
            "fetch the entry of every routine selector and call every instance selector with an unknown type, "
            "instance 0 and a live instance of the first type",
            kSelectorsOptions, runSelectors},
    Command{"controls", "MODULE.so [--type ID] [--rate R] [--set N=VALUE ...] [--read-chunk ID FILE]",
            "create an instance and print every control: name, mapping, steps, default, value and texts; latency",
            kControlsOptions, runControls},
    Command{"chunk",
            "MODULE.so [--type ID] [--rate R] [--set N=VALUE ...] [--write-chunk ID FILE] [--read-chunk ID FILE]",
            "create an instance and print the size and SHA-256 of every chunk it offers; write or apply one chunk",
            kChunkOptions, runChunk},
#if KOVA_HOST_VIEW
    Command{"view", "MODULE.so OUT.png [--type ID] [--click X,Y] [--drag X,Y,DX,DY] [--key CODE]",
            "create an instance, send the mouse and key events through the view requests, draw its view into a PNG "
            "and print the control values",
            kViewOptions, runView},
#endif
#if KOVA_HOST_RENDER
    Command{"render",
            "MODULE.so IN.wav OUT.wav [--type ID] [--rate R] [--offline] [--set N=VALUE ...] [--bypass] [--quantum N]",
            "render a WAV file through an instance, in real time through the engine callback or offline, into a "
            "32-bit float WAV of the same length",
            kRenderOptions, runRender, kRenderFlags},
#endif
#if KOVA_HOST_EDITOR
    Command{"editor", "MODULE.so [--type ID] [--rate R] OUT.png",
            "open an instance's editor in an X11 window of ours and save its pixels as a PNG file", kEditorOptions,
            runEditor},
#endif
};

// Options that take two values; the front end hands them to the command as one value whose two
// parts a zero byte separates.
constexpr std::string_view kPairOptions[] = {"--write-chunk", "--read-chunk"};

void printUsage(std::ostream& out) {
  out << "usage:\n";
  for (const Command& command : kCommands)
    out << "  kova-host " << command.name << ' ' << command.arguments << "\n      " << command.summary << '\n';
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
    std::cerr << "kova-host: unknown command " << arguments.front() << '\n';
    printUsage(std::cerr);
    return kExitUsage;
  }
  std::vector<std::string> joined;
  joined.reserve(arguments.size());
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    joined.emplace_back(arguments[i]);
    const bool pair = std::find(std::begin(kPairOptions), std::end(kPairOptions), arguments[i]) != std::end(kPairOptions);
    if (pair && i + 2 < arguments.size()) {
      joined.push_back(std::string(arguments[i + 1]) + kPairSeparator + std::string(arguments[i + 2]));
      i += 2;
    }
  }
  const std::vector<std::string_view> views(joined.begin(), joined.end());
  std::string error;
  const auto line = CommandLine::parse(views, command->options, command->flags, error);
  if (!line) {
    std::cerr << "kova-host " << command->name << ": " << error << '\n';
    std::cerr << "usage: kova-host " << command->name << ' ' << command->arguments << '\n';
    return kExitUsage;
  }
  return command->run(*line, std::cout, std::cerr);
}

}  // namespace
}  // namespace kovahostcli

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return kovahostcli::run(arguments);
}
