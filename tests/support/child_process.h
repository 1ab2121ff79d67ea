// Runs part of a test in a child process, so that limits, identities and a hang stay there.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

// Runs action in a child process after prepare. Answers whether the child got through both and left
// with status 0: false when it could not prepare (for example, no permission to give up root), when
// action ended it with another status, or when a signal (an alarm set in prepare) killed it.
inline bool runInChild(const std::function<bool()>& prepare, const std::function<void()>& action) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!prepare()) ::_exit(2);
    action();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// For prepare: root ignores file and folder permissions, so tests of refusals run as nobody.
inline bool asUnprivilegedUser() {
  return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
}

// For prepare: a child that blocks is killed after this many seconds instead of hanging the test.
inline std::function<bool()> killedAfter(unsigned seconds) {
  return [seconds] {
    ::alarm(seconds);
    return true;
  };
}

}  // namespace testsupport
