// vst-host run as a person runs it from a shell, its output and exit status caught.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace testsupport {

struct CliRun {
  int exitCode = -1;
  std::string output;  // standard output (runShell: and error) as it came
};

inline std::string shellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What a shell command writes to its standard output; exitCode stays -1 when it could not be started
// or did not exit on its own.
inline CliRun readCommand(const std::string& command) {
  CliRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), got);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A shell command line with its standard output and error together.
inline CliRun runShell(const std::string& commandLine) {
  return readCommand("{ " + commandLine + "; } 2>&1");
}

#ifdef EMBERLINE_VST_HOST_CLI
inline CliRun runCli(std::string_view arguments) {
  return runShell(shellQuoted(EMBERLINE_VST_HOST_CLI) + " " + std::string(arguments));
}
#endif

}  // namespace testsupport
