#include "tools/partial_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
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

// The ending signals held back on this thread for as long as this lives, so that one arriving
// between the creation of a partial file and the handlers' learning its name cannot leave it behind.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() noexcept {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndingSignals) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
  }
  ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous;
};

constexpr std::string_view kPartialEnding = ".partial";
constexpr int kTagDigits = 8;
// A name taken by chance this many times over is no chance: the folder refuses something else.
constexpr int kNameTries = 16;

// "NAME.1f3a9c2e.partial" beside the target, with as much of the target's name as the longest file
// name leaves room for.
std::filesystem::path partialName(const std::filesystem::path& target, std::uint32_t tag) {
  constexpr std::size_t kAdded = 1 + kTagDigits + kPartialEnding.size();
  std::string name = target.filename().string();
  if (name.size() + kAdded > NAME_MAX) name.resize(NAME_MAX - kAdded);
  std::array<char, kTagDigits> digits{};
  const auto length =
      static_cast<std::size_t>(std::to_chars(digits.data(), digits.data() + digits.size(), tag, 16).ptr - digits.data());
  name += '.';
  name.append(digits.size() - length, '0');
  name.append(digits.data(), length);
  name += kPartialEnding;
  return target.parent_path() / name;
}

// Creates the partial file with the permissions a new output would get, under a name that no file
// had, and answers its name.
std::filesystem::path createPartialFile(const std::filesystem::path& target) {
  std::random_device randomness;
  std::filesystem::path name;
  for (int tries = 0; tries < kNameTries; ++tries) {
    name = partialName(target, static_cast<std::uint32_t>(randomness()));
    const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file >= 0) {
      ::close(file);
      break;
    }
    if (errno != EEXIST) break;
  }
  return name;
}

}  // namespace

PartialFile::PartialFile(std::filesystem::path target) : finalPath(std::move(target)) {
  const EndingSignalsHeld held;
  partial = createPartialFile(finalPath);
  pendingSlot = addPendingName(partial);
}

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
