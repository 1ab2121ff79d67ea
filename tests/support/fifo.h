// A FIFO for tests of code that must never open one and wait: a reader that blocks in the open is
// let go after a few seconds by a writer that opens and closes the other end, and the test learns
// that this was needed instead of hanging until the test runner's timeout.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace testsupport {

class ReleasedFifo {
 public:
  explicit ReleasedFifo(std::filesystem::path path, std::chrono::seconds patience = std::chrono::seconds(3))
      : fifoPath(std::move(path)), made(::mkfifo(fifoPath.c_str(), 0600) == 0) {
    if (made) watchdog = std::thread([this, patience] { release(patience); });
  }
  ~ReleasedFifo() {
    {
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (watchdog.joinable()) watchdog.join();
    if (made) ::unlink(fifoPath.c_str());
  }
  ReleasedFifo(const ReleasedFifo&) = delete;
  ReleasedFifo& operator=(const ReleasedFifo&) = delete;

  bool exists() const noexcept { return made; }
  const std::filesystem::path& path() const noexcept { return fifoPath; }
  // A reader blocked in its open and had to be let go.
  bool readerBlocked() const noexcept { return blocked.load(); }

 private:
  void release(std::chrono::seconds patience) {
    std::unique_lock lock(mutex);
    while (!wake.wait_for(lock, patience, [this] { return stopping; })) {
      // Opening the writing end without waiting succeeds only while a reader waits in its open.
      const int writer = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) {
        blocked.store(true);
        ::close(writer);
      }
    }
  }

  std::filesystem::path fifoPath;
  bool made;
  std::atomic<bool> blocked{false};
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::thread watchdog;
};

}  // namespace testsupport
