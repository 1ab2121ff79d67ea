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

// Reads at most maxBytes from the start of the file, opened read-only. Nothing when it cannot be
// opened or read.
std::optional<std::vector<std::uint8_t>> readFileHead(const std::filesystem::path& path, std::size_t maxBytes);

bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace files
