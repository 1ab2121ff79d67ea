// kova-host run as a person runs it, its key=value output read into a map.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/support/cli.h"  // shellQuoted, readCommand; runCli there runs vst-host

namespace kovahosttest {

struct KovaRun {
  int exitCode = -1;
  std::string output;                        // standard output only
  std::map<std::string, std::string> facts;  // every key=value line; a repeated key keeps the last
  int malformedLines = 0;                    // lines without '='

  bool has(const std::string& key) const { return facts.count(key) != 0; }
  const std::string& at(const std::string& key) const {
    static const std::string missing = "<missing>";
    const auto found = facts.find(key);
    return found != facts.end() ? found->second : missing;
  }
};

inline KovaRun runKovaHost(std::string_view arguments) {
  const std::string command =
      testsupport::shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " " + std::string(arguments) + " 2>/dev/null";
  const testsupport::CliRun read = testsupport::readCommand(command);
  KovaRun run;
  run.exitCode = read.exitCode;
  run.output = read.output;
  std::istringstream lines(run.output);
  std::string line;
  while (std::getline(lines, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      ++run.malformedLines;
      continue;
    }
    run.facts[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return run;
}

}  // namespace kovahosttest
