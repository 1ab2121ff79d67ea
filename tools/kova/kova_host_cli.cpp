// kova-host: loads KOVA modules with our own host, for checking a built module by hand or from
// tests. Every command prints one key=value line per fact.
#include <array>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kova/commands.h"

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
};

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
  std::string error;
  const auto line = CommandLine::parse(arguments.subspan(1), command->options, command->flags, error);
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
