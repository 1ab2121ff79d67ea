#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace files {

namespace {

// Closes the descriptor it holds when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd(fd) {}
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const noexcept { return fd; }
  bool isOpen() const noexcept { return fd >= 0; }
  // Answers whether the close succeeded; a failed close can mean the data never reached the disk.
  bool close() noexcept {
    const int closing = fd;
    fd = -1;
    return ::close(closing) == 0;
  }

 private:
  int fd;
};

bool isRegularFile(int fd) noexcept {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(put);
  }
  return true;
}

// The file a save lands in: symbolic links are followed to the file they name, which need not exist
// yet. Nothing for a loop of links or a link that cannot be read.
std::optional<std::filesystem::path> saveTarget(std::filesystem::path path) {
  constexpr int kMostLinks = 40;
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      if (errno == ENOENT) return path;
      return std::nullopt;
    }
    if (!S_ISLNK(status.st_mode)) return path;
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error) return std::nullopt;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;
}

// What a save may do to an existing target: the permissions the new file takes over, or nothing when
// the target may not be written. Asking the open itself covers modes, access lists and read-only
// mounts alike; it neither truncates nor blocks.
struct ExistingTarget {
  bool exists = false;
  bool writable = false;
  mode_t mode = 0;
};

ExistingTarget inspectTarget(const std::filesystem::path& target) {
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) return {errno != ENOENT, false, 0};
  const FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.isOpen() || !isRegularFile(fd.get())) return {true, false, 0};
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return {true, false, 0};
  return {true, true, static_cast<mode_t>(opened.st_mode & 07777)};
}

// Short, so that a target whose own name is as long as names get still has a temporary beside it.
std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() /
         (".voq" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp");
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readFileHead(const std::filesystem::path& path, std::size_t maxBytes) {
  // A FIFO or device in place of a file would block the open or the read for ever, or never end.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (!fd.isOpen() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // Room for what the file holds now and a byte more, so that a generous limit costs nothing; a file
  // that grows meanwhile is read on up to the limit.
  std::vector<std::uint8_t> bytes(std::min(maxBytes, static_cast<std::size_t>(status.st_size) + 1));
  std::size_t filled = 0;
  while (filled < maxBytes) {
    if (filled == bytes.size()) bytes.resize(std::min(maxBytes, 2 * bytes.size()));
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const auto target = saveTarget(path);
  if (!target) return false;
  const ExistingTarget existing = inspectTarget(*target);
  if (existing.exists && !existing.writable) return false;

  std::filesystem::path temporary;
  int created = -1;
  // A new file gets what the user's umask leaves of 0666, as a plain open would give it.
  for (int attempt = 0; attempt < 8 && created < 0; ++attempt) {
    temporary = temporaryBeside(*target);
    created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existing.exists ? 0600 : 0666);
    if (created < 0 && errno != EEXIST) return false;
  }
  FileDescriptor fd(created);
  if (!fd.isOpen()) return false;
  // The replacement keeps the old file's permissions; fchmod is not subject to the umask.
  const bool moded = !existing.exists || ::fchmod(fd.get(), existing.mode) == 0;
  // Flushed before the rename: otherwise a crash soon after could leave the new name on an empty file.
  const bool written = moded && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  const bool closed = fd.close();
  if (!written || !closed || ::rename(temporary.c_str(), target->c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace files
