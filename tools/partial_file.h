// A file written under a neighbouring name that takes the target's place only once it is complete,
// so a failed or interrupted write never leaves a half file under the name asked for. Each writer
// has a name of its own ("NAME.1f3a9c2e.partial"), so that runs writing one output at once never
// write into, rename or remove each other's file: the output is always the whole of one of them.
#pragma once

#include <filesystem>
#include <string>

namespace vsthostcli {

// While a partial file exists, SIGHUP, SIGINT, SIGPIPE and SIGTERM remove it before they end the
// process as they would have (a signal the process was started with ignored stays ignored), and
// SIGXFSZ is ignored, so that a write past the file size limit fails and is reported like any other.
class PartialFile {
 public:
  // Creates the partial file beside the target, empty, under a name no other file has. Where it
  // cannot be created, path() names where it would have been, and opening it fails as creating did.
  explicit PartialFile(std::filesystem::path target);
  // Removes the partial file unless it was committed.
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  const std::filesystem::path& path() const noexcept { return partial; }
  const std::filesystem::path& target() const noexcept { return finalPath; }
  // Renames the partial file to the target; false, with the reason in error, when that failed.
  bool commit(std::string& error);

 private:
  std::filesystem::path finalPath;
  std::filesystem::path partial;
  int pendingSlot;  // where the signal handlers find the name; -1 when there was no room
  bool committed = false;
};

// Whether both names lead to the same existing file (through links, "..", and the like).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace vsthostcli
