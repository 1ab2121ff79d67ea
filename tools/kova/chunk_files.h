// Chunk files of kova-host: one chunk exactly as the host receives it from GetChunk, the 56-byte
// header included, and applied again through SetChunk.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/kova/commands.h"

namespace kovahostcli {

// Options that take two values ("--write-chunk ID FILE") reach the command as one value with the
// two parts separated by a zero byte; the command-line front end joins them.
inline constexpr char kPairSeparator = '\0';

struct ChunkFileOption {
  uint32_t id = 0;
  std::string path;
};

// Nothing when the option is absent; nothing with error set when it is malformed.
std::optional<ChunkFileOption> readChunkFileOption(const CommandLine& line, std::string_view name,
                                                   std::string& error);

// The chunk's bytes as the host receives them; nothing (after a message on err) when the module
// offers no chunk of that ID or gives a size the host cannot hold.
std::optional<std::vector<uint8_t>> fetchChunk(kovahost::KovaHost& host, uint32_t type, int32_t instance,
                                               uint32_t id, std::ostream& err);

inline constexpr int32_t kChunkFileUnreadable = INT32_MIN;
// Reads a chunk file and hands it to SetChunk; the selector's answer, or kChunkFileUnreadable
// (after a message on err) when the file cannot be read or its size field disagrees with its length.
int32_t applyChunkFile(kovahost::KovaHost& host, uint32_t type, int32_t instance, const ChunkFileOption& option,
                       std::ostream& err);

// The lowercase hexadecimal SHA-256 of the bytes.
std::string sha256Hex(const std::vector<uint8_t>& bytes);

}  // namespace kovahostcli
