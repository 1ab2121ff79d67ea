// A tool run as a child of the test, for what a shell hides: the signal that ended it and the
// memory it took. Its output and errors are discarded.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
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

// Whether `name` is one of the partial files a tool writes for `target`: beside it, named after it
// and ending in ".partial", whatever the tool puts in between to keep its own apart from others'.
inline bool isPartialFileOf(const std::filesystem::path& target, std::string_view name) {
  const std::string start = target.filename().string() + ".";
  constexpr std::string_view kEnd = ".partial";
  return name.size() >= start.size() + kEnd.size() - 1 && name.starts_with(start) && name.ends_with(kEnd);
}

// The partial files of `target` in its folder, whoever left them.
inline std::vector<std::filesystem::path> partialFilesOf(const std::filesystem::path& target) {
  std::vector<std::filesystem::path> found;
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), failure))
    if (isPartialFileOf(target, entry.path().filename().string())) found.push_back(entry.path());
  return found;
}

// Enough bytes in a partial file to show the tool in the middle of its samples, past any header.
inline constexpr std::uintmax_t kWritingBytes = 64 * 1024;

// Watches the folder of `target` for a tool's writing into a partial file of it. Made before the
// tool starts, so that no write goes unseen.
class PartialFileWatch {
 public:
  explicit PartialFileWatch(const std::filesystem::path& target)
      : target(target), watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (watch >= 0 && ::inotify_add_watch(watch, target.parent_path().c_str(), IN_MODIFY) < 0) {
      ::close(watch);
      watch = -1;
    }
  }
  ~PartialFileWatch() {
    if (watch >= 0) ::close(watch);
  }
  PartialFileWatch(const PartialFileWatch&) = delete;
  PartialFileWatch& operator=(const PartialFileWatch&) = delete;

  enum class Outcome { Writing, Ended, NotWriting };

  // Waits until a partial file of the target holds kWritingBytes, or the child ends (its status is
  // then in `status`, and it is gone).
  Outcome waitUntilWriting(pid_t child, int& status) {
    // The bound only keeps a tool that never writes from hanging the test.
    for (int polls = 0; polls < 1200 && watch >= 0; ++polls) {
      pollfd ready{watch, POLLIN, 0};
      if (::poll(&ready, 1, 50) > 0 && readEvents()) return Outcome::Writing;
      if (::waitpid(child, &status, WNOHANG) == child) return Outcome::Ended;
    }
    return Outcome::NotWriting;
  }

 private:
  // Whether a partial file that the events name has grown to kWritingBytes.
  bool readEvents() {
    alignas(inotify_event) char events[4096];
    bool writing = false;
    for (ssize_t length; (length = ::read(watch, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0 || !isPartialFileOf(target, event->name)) continue;
        std::error_code failure;
        const std::uintmax_t size = std::filesystem::file_size(target.parent_path() / event->name, failure);
        writing = writing || (!failure && size >= kWritingBytes);
      }
    }
    return writing;
  }

  std::filesystem::path target;
  int watch;
};

// Stops the tool once its partial file for `target` holds kWritingBytes, then signals it and waits
// for it to end. The tool must have far more than that to write, or it may be done before it stops.
inline InterruptedWrite interruptWhileWriting(const std::vector<std::string>& arguments,
                                              const std::filesystem::path& target, int signal) {
  InterruptedWrite result;
  PartialFileWatch watch(target);
  const pid_t child = spawnTool(arguments);
  if (child < 0) return result;
  const PartialFileWatch::Outcome outcome = watch.waitUntilWriting(child, result.status);
  bool ended = outcome == PartialFileWatch::Outcome::Ended;
  if (outcome == PartialFileWatch::Outcome::Writing) {
    ::kill(child, SIGSTOP);
    ended = ::waitpid(child, &result.status, WUNTRACED) == child && !WIFSTOPPED(result.status);
    // Stopped before it could finish: the output is not there yet, its partial file is.
    result.wrote = !ended && !std::filesystem::exists(target) && !partialFilesOf(target).empty();
  }
  if (!ended) {
    result.peakKilobytes = peakResidentKilobytes(child);
    // Held until the tool goes on, so that it meets the signal where it stopped.
    ::kill(child, signal);
    ::kill(child, SIGCONT);
    ::waitpid(child, &result.status, 0);
  }
  return result;
}

}  // namespace testsupport
