// The resource-file format of the system-extension stand-in. A file is:
//   4 bytes   "RSR1"
//   4 bytes   number of resources, unsigned little-endian
//   then per resource:
//     4 bytes type (four-character code, first character first)
//     2 bytes ID, signed little-endian
//     1 byte  name length n, then n bytes of name
//     4 bytes data size s, unsigned little-endian, then s bytes of data
// Nothing follows the last resource. Readers refuse a file that is cut short or longer than it
// says; no field is trusted beyond the bytes actually present.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/kova/kova_types.h"

struct RsrResource {
  uint32_t type = 0;
  int16_t id = 0;
  std::string name;  // at most 255 bytes are stored
  std::vector<uint8_t> data;
};

KOVA_EXPORT std::vector<uint8_t> RsrEncode(const std::vector<RsrResource>& resources);
KOVA_EXPORT std::optional<std::vector<RsrResource>> RsrDecode(const std::vector<uint8_t>& bytes);

// Whole-file forms; false / nothing when the file cannot be written or read or is malformed.
KOVA_EXPORT bool RsrWriteFile(const std::filesystem::path& path, const std::vector<RsrResource>& resources);
KOVA_EXPORT std::optional<std::vector<RsrResource>> RsrReadFile(const std::filesystem::path& path);
// The same, with what is wrong in reason when nothing is read, worded to follow the file's name:
// "is missing", "is cut short", "is not a resource file ...".
KOVA_EXPORT std::optional<std::vector<RsrResource>> RsrReadFile(const std::filesystem::path& path,
                                                                std::string& reason);
