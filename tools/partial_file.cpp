#include "tools/partial_file.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <system_error>

namespace vsthostcli {

namespace {

// The names of the partial files that exist, where a signal handler can read them: fixed storage
// that is never freed, since a handler may run on any thread at any moment. A slot's name is only
// read while the slot is marked in use.
struct PendingName {
  enum State : int { kFree, kFilling, kInUse };
  std::atomic<int> state{kFree};
  char name[PATH_MAX]{};
};
// More than any tool has open at once: each writes one output at a time.
std::array<PendingName, 8> pendingNames;

constexpr std::array<int, 4> kEndingSignals{SIGHUP, SIGINT, SIGPIPE, SIGTERM};

extern "C" void removePartialFilesAndEnd(int signal) {
  for (PendingName& pending : pendingNames)
    if (pending.state.load(std::memory_order_acquire) == PendingName::kInUse) ::unlink(pending.name);
  // The handler was reset on entry; raised again, the signal ends the process with its own status.
  ::raise(signal);
}

bool installSignalHandlers() {
  for (const int signal : kEndingSignals) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = removePartialFilesAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
  return true;
}

int addPendingName(const std::filesystem::path& path) {
  static const bool installed = installSignalHandlers();
  (void)installed;
  const std::string& name = path.native();
  if (name.size() >= PATH_MAX) return -1;
  for (std::size_t slot = 0; slot < pendingNames.size(); ++slot) {
    PendingName& pending = pendingNames[slot];
    int expected = PendingName::kFree;
    if (!pending.state.compare_exchange_strong(expected, PendingName::kFilling, std::memory_order_acquire)) continue;
    std::memcpy(pending.name, name.c_str(), name.size() + 1);
    pending.state.store(PendingName::kInUse, std::memory_order_release);
    return static_cast<int>(slot);
  }
  return -1;
}

void removePendingName(int slot) {
  if (slot >= 0)
    pendingNames[static_cast<std::size_t>(slot)].state.store(PendingName::kFree, std::memory_order_release);
}

}  // namespace

PartialFile::PartialFile(std::filesystem::path target)
    : finalPath(std::move(target)), partial(finalPath.string() + ".partial"), pendingSlot(addPendingName(partial)) {}

PartialFile::~PartialFile() {
  std::error_code ignored;
  if (!committed) std::filesystem::remove(partial, ignored);
  removePendingName(pendingSlot);
}

bool PartialFile::commit(std::string& error) {
  std::error_code failure;
  std::filesystem::rename(partial, finalPath, failure);
  if (failure) {
    error = "cannot rename " + partial.string() + " to " + finalPath.string() + ": " + failure.message();
    return false;
  }
  committed = true;
  // Only now: a signal in between finds no partial file to remove, where before the rename it
  // would have left one.
  removePendingName(pendingSlot);
  pendingSlot = -1;
  return true;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code failure;
  const bool same = std::filesystem::equivalent(a, b, failure);
  return !failure && same;
}

}  // namespace vsthostcli
