/*
 * Dispatches a tool's command line to one command of a table: the first argument picks the
 * command, help is answered, pair options are joined, and the rest is parsed by CommandLine
 * against the command's options, flags and positional limit. A wrong command line gets usage on
 * standard error and kExitUsage. Only a parsed line reaches the command's run function, whose err
 * stream is a CommandMessages that prefixes each line.
 */
#include "tools/command_front_end.h"

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>

namespace vsthostcli {
namespace {

// Standard error as a command writes to it: every line starts with the tool and the command
// ("kova-host render: "), also the lines of code that several commands share. A line that names
// the tool already ("kova-host: ...") gets the command after that name instead.
class CommandMessages : public std::streambuf {
 public:
  // For program kova-host and command render, bare is "kova-host: " and full is "kova-host render:
  // ".
  CommandMessages(std::ostream& target, std::string_view program, std::string_view command)
      : target(target),
        bare(std::string(program) + ": "),
        full(std::string(program) + ' ' + std::string(command) + ": ") {}
  ~CommandMessages() override {
    if (!line.empty()) emitLine();
  }
  CommandMessages(const CommandMessages&) = delete;
  CommandMessages& operator=(const CommandMessages&) = delete;

 protected:
  // No put area is ever set, so every character written arrives here and collects in line until a
  // newline sends it out.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    line.push_back(traits_type::to_char_type(c));
    if (line.back() == '\n') emitLine();
    return c;
  }

 private:
  void emitLine() {
    std::string_view text = line;
    // A line that already has full passes unchanged; one with only bare has it swapped, so
    // "kova-host: cannot load x" becomes "kova-host render: cannot load x".
    if (!text.starts_with(full)) {
      if (text.starts_with(bare)) text.remove_prefix(bare.size());
      target << full;
    }
    target << text << std::flush;
    line.clear();
  }

  std::ostream& target;
  const std::string bare;
  const std::string full;
  std::string line;
};

void printUsage(std::ostream& out, std::string_view program, std::span<const Command> commands) {
  out << "usage:\n";
  for (const Command& command : commands)
    out << "  " << program << ' ' << command.name << ' ' << command.arguments << "\n      " << command.summary << '\n';
}

bool isHelp(std::string_view argument) {
  return argument == "--help" || argument == "-h";
}

const Command* findCommand(std::span<const Command> commands, std::string_view name) {
  for (const Command& command : commands)
    if (command.name == name) return &command;
  return nullptr;
}

}  // namespace

int runCommandTable(std::string_view program, std::span<const Command> commands,
                    std::span<const std::string_view> arguments, std::span<const std::string_view> pairOptions,
                    char pairSeparator) {
  if (arguments.empty()) {
    printUsage(std::cerr, program, commands);
    return kExitUsage;
  }
  if (isHelp(arguments.front()) || arguments.front() == "help") {
    printUsage(std::cout, program, commands);
    return kExitOk;
  }
  const Command* command = findCommand(commands, arguments.front());
  if (command == nullptr) {
    std::cerr << program << ": unknown command " << arguments.front() << '\n';
    printUsage(std::cerr, program, commands);
    return kExitUsage;
  }
  const auto rest = arguments.subspan(1);
  // Any --help or -h after the command name prints only this command's usage, even where an
  // option's value would stand.
  if (std::find_if(rest.begin(), rest.end(), isHelp) != rest.end()) {
    std::cout << "usage: " << program << ' ' << command->name << ' ' << command->arguments << "\n    "
              << command->summary << '\n';
    return kExitOk;
  }
  std::vector<std::string> joined;
  joined.reserve(rest.size());
  // With pairOptions {"--param"} and separator '=', "--param gain 0.5" becomes "--param" and
  // "gain=0.5"; the compared entries include the dashes, and an option with fewer than two
  // arguments after it is left unjoined.
  for (std::size_t i = 0; i < rest.size(); ++i) {
    joined.emplace_back(rest[i]);
    const bool pair = std::find(pairOptions.begin(), pairOptions.end(), rest[i]) != pairOptions.end();
    if (pair && i + 2 < rest.size()) {
      joined.push_back(std::string(rest[i + 1]) + pairSeparator + std::string(rest[i + 2]));
      i += 2;
    }
  }
  // The parsed CommandLine holds views into joined's strings, so joined must live until run
  // returns.
  const std::vector<std::string_view> views(joined.begin(), joined.end());
  std::string error;
  auto line = CommandLine::parse(views, command->options, command->flags, error);
  // Extra positionals are refused by the first one: with positionals 1, "a b" reports "unexpected
  // argument b".
  if (line && line->positional().size() > command->positionals) {
    error = "unexpected argument " + std::string(line->positional()[command->positionals]);
    line.reset();
  }
  if (!line) {
    std::cerr << program << ' ' << command->name << ": " << error << '\n';
    std::cerr << "usage: " << program << ' ' << command->name << ' ' << command->arguments << '\n';
    return kExitUsage;
  }
  // messages is declared before err so it outlives the stream that writes into it.
  CommandMessages messages(std::cerr, program, command->name);
  std::ostream err(&messages);
  return command->run(*line, std::cout, err);
}

}  // namespace vsthostcli
