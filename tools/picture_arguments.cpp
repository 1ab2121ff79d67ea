/*
 * Reads the picture tools' arguments in one pass. A help word anywhere wins over everything else.
 * Otherwise the options set the edition and the sheets flag, and the single bare argument is the
 * folder. Reading stops at the first bad argument, which the error names.
 */
#include "tools/picture_arguments.h"

#include <algorithm>

namespace tools {

namespace {

bool asksForHelp(std::string_view argument) {
  return argument == "-h" || argument == "--help" || argument == "help";
}

std::string editionList(std::span<const std::string_view> editions) {
  std::string list;
  for (std::size_t i = 0; i < editions.size(); ++i) {
    // Commas go between the names and "or" before the last: {a, b, c} gives "a, b or c", and a
    // single edition gives just "a".
    if (i != 0) list += i + 1 == editions.size() ? " or " : ", ";
    list += editions[i];
  }
  return list;
}

}  // namespace

std::optional<PictureArguments> readPictureArguments(std::span<const std::string_view> arguments,
                                                     std::span<const std::string_view> editions, bool takesSheets,
                                                     std::string& error) {
  PictureArguments read;
  // Help is looked for before any other check, so "--edition bogus help" still answers help.
  if (std::any_of(arguments.begin(), arguments.end(), asksForHelp)) {
    read.help = true;
    return read;
  }
  // editions must hold at least one name, since its front is the default.
  read.edition = editions.front();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--edition") {
      if (i + 1 == arguments.size()) {
        error = "--edition needs a value: " + editionList(editions);
        return std::nullopt;
      }
      read.edition = arguments[++i];
      if (std::find(editions.begin(), editions.end(), read.edition) == editions.end()) {
        error = "--edition wants " + editionList(editions) + ", not " + std::string(read.edition);
        return std::nullopt;
      }
    } else if (argument == "--sheets" && takesSheets) {
      read.sheets = true;
    } else if (argument.starts_with("-")) {
      // A folder named like an option is a typo, not a wish.
      error = "unknown option " + std::string(argument);
      return std::nullopt;
    } else if (!read.folder.empty()) {
      error = "one output folder, not " + read.folder.string() + " and " + std::string(argument);
      return std::nullopt;
    } else {
      read.folder = argument;
    }
  }
  if (read.folder.empty()) {
    error = "expected an output folder";
    return std::nullopt;
  }
  return read;
}

}  // namespace tools
