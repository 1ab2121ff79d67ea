// Whole-file reads and writes. A write goes to a temporary file beside the target, every write and
// the close are checked, and only then is it renamed over the target: a failed save never destroys
// the old file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace files {

// Reads at most maxBytes from the start of the file, opened read-only without blocking. Nothing when
// it cannot be opened or read, or is not a regular file (a FIFO, a device, a folder).
std::optional<std::vector<std::uint8_t>> readFileHead(const std::filesystem::path& path, std::size_t maxBytes);

// Saves as a plain open for writing would, only safely: a symbolic link is followed and the file it
// names replaced; an existing target that is not a regular file or that the user may not write is
// refused; the replacement keeps the old file's permissions, and a new file gets 0666 less the umask.
// Answers whether the bytes were stored.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace files
