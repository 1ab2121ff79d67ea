// A tool run as a child of the test, for what a shell hides: the signal that ended it and the
// memory it took. Its output and errors are discarded.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// The child's id, or -1 when it could not be started. It starts with the signals that end a
// command at their defaults, as a shell starts a command in the foreground, whatever this process
// ignores.
inline pid_t spawnTool(const std::vector<std::string>& arguments) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGHUP, SIGINT, SIGPIPE, SIGTERM}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, argv[0], &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  return spawned == 0 ? child : -1;
}

struct ToolRun {
  int status = -1;         // as waitpid tells it
  long peakKilobytes = 0;  // the most memory the tool held at once (its peak resident set)
};

inline ToolRun runTool(const std::vector<std::string>& arguments) {
  ToolRun run;
  const pid_t child = spawnTool(arguments);
  rusage usage{};
  if (child > 0 && ::wait4(child, &run.status, 0, &usage) == child) run.peakKilobytes = usage.ru_maxrss;
  return run;
}

struct InterruptedWrite {
  bool wrote = false;      // the tool had begun to write when the signal went out
  int status = -1;         // as waitpid tells it
  long peakKilobytes = 0;  // the most memory the tool had held until then (its peak resident set)
};

// Read from the live process: its rusage after the end would also count the memory of the parent
// it was spawned from, which a child shares until it starts the tool.
inline long peakResidentKilobytes(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string key;
  long kilobytes = 0;
  while (status >> key) {
    if (key == "VmHWM:" && status >> kilobytes) return kilobytes;
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

// Signals the tool once it writes into `partial`, and waits for it to end. The partial file is made
// a FIFO beforehand: the first bytes coming out of it show that the tool is writing, and since no
// one reads on, the tool stays in the middle of its write until the signal comes.
inline InterruptedWrite interruptWhileWriting(const std::vector<std::string>& arguments,
                                              const std::filesystem::path& partial, int signal) {
  InterruptedWrite result;
  if (::mkfifo(partial.c_str(), 0600) != 0) return result;
  // Opened without waiting for a writer, so that a tool that fails before it writes cannot hang
  // the test; until a writer comes, the FIFO polls as neither readable nor hung up.
  const int fifo = ::open(partial.c_str(), O_RDONLY | O_NONBLOCK);
  if (fifo < 0) return result;
  const pid_t child = spawnTool(arguments);
  bool ended = child < 0;
  // The bound only keeps a tool that never writes from hanging the test.
  for (int polls = 0; polls < 1200 && !result.wrote && !ended; ++polls) {
    pollfd ready{fifo, POLLIN, 0};
    if (::poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN) != 0)
      result.wrote = true;
    else
      ended = ::waitpid(child, &result.status, WNOHANG) == child;
  }
  if (!ended) {
    result.peakKilobytes = peakResidentKilobytes(child);
    ::kill(child, signal);
    ::waitpid(child, &result.status, 0);
  }
  ::close(fifo);
  return result;
}

}  // namespace testsupport
