// The reason a tool gives when a path it should read names no file, worded alike wherever a file is
// read: libraries, sound files, chunk files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace files {

// "no such file", or "this is a folder, not a WHAT"; empty when the path names something else.
inline std::string missingFileReason(const std::filesystem::path& path, std::string_view what) {
  std::error_code failure;
  const std::filesystem::file_status status = std::filesystem::status(path, failure);
  if (status.type() == std::filesystem::file_type::not_found) return "no such file";
  if (std::filesystem::is_directory(status)) return "this is a folder, not a " + std::string(what);
  return {};
}

}  // namespace files
