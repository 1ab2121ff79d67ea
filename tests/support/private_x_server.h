// An X server of the test's own, to be stopped under open editors; the shared one that
// tools/with_xvfb.sh gives is never stopped by a test. Needs Xvfb on $PATH.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

extern char** environ;

namespace testsupport {

class PrivateServer {
 public:
  PrivateServer() {
    int ends[2];
    if (::pipe(ends) != 0) return;
    // The display number arrives on descriptor 3. The server gets no other descriptor of ours: one
    // it held (a test's pipe to its parent) would stay open as long as the server runs. It keeps
    // windows whose client left (-noreset), as a desktop's server with other clients does.
    const char* argv[] = {"Xvfb",     "-displayfd", "3", "-nolisten",  "tcp",
                          "-noreset", "-screen",    "0", "320x240x24", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    if (::posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    std::string number;
    char c = 0;
    while (pid && ::read(ends[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ends[0]);
    if (!number.empty()) name = ":" + number;
  }
  ~PrivateServer() { stop(); }
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  // Whether Xvfb is on $PATH, found without starting it: a test run in a child of its own skips
  // before it starts that child.
  static bool installed() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string folder(rest.substr(0, colon));
      if (!folder.empty() && ::access((folder + "/Xvfb").c_str(), X_OK) == 0) return true;
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
  }

  // Empty when the server did not start.
  const std::string& display() const noexcept { return name; }
  // Ends the server as it ends when asked to: it closes its connections between two requests.
  void stop() { end(SIGTERM); }
  // Ends the server at once, as a crash or the kernel's out-of-memory killer does: its connections
  // close wherever it was, in the midst of a request as well.
  void kill() { end(SIGKILL); }

 private:
  void end(int signal) {
    if (pid == 0) return;
    ::kill(pid, signal);
    ::waitpid(pid, nullptr, 0);
    pid = 0;
  }

  pid_t pid = 0;
  std::string name;
};

}  // namespace testsupport
