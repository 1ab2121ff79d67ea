// Chunk files of kova-host: one chunk exactly as the host receives it from GetChunk, the 56-byte
// header included, and applied again through SetChunk.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/kova/commands.h"
#include "tools/kova/key_value.h"

namespace kovahostcli {

// Options that take two values ("--write-chunk ID FILE") reach the command as one value with the
// two parts separated by a zero byte; the command-line front end joins them.
inline constexpr char kPairSeparator = '\0';

// "--write-chunk ID FILE" or "--read-chunk ID FILE". The ID is spelt as `chunk` lists it ("All_"
// for 'All ') or as its four characters; which chunk it names is settled against the chunks the
// instance offers.
struct ChunkFileOption {
  std::string idText;
  std::vector<uint32_t> ids;  // what the ID may mean, the listed spelling first
  std::string path;
};

// Nothing when the option is absent; nothing with error set when it is malformed or given twice.
std::optional<ChunkFileOption> readChunkFileOption(const CommandLine& line, std::string_view name,
                                                   std::string& error);

// The IDs of the chunks the instance offers, in its order.
std::vector<uint32_t> offeredChunks(kovahost::KovaHost& host, uint32_t type, int32_t instance);

// The chunk's bytes as the host receives them; nothing (after a message on err) when the module
// offers no chunk of that ID or gives a size the host cannot hold.
std::optional<std::vector<uint8_t>> fetchChunk(kovahost::KovaHost& host, uint32_t type, int32_t instance,
                                               uint32_t id, std::ostream& err);

// Writes the chunk the option names into its file, beside it first and renamed into place, so that
// a failure leaves nothing under the name; false after a message on err that names the file.
bool writeChunkFile(kovahost::KovaHost& host, uint32_t type, int32_t instance, const ChunkFileOption& option,
                    std::ostream& err);

// Hands the option's file to SetChunk and prints the module's answer as setchunk.result; false
// after a message on err that names the file when the instance offers no such chunk, the file is
// no chunk file (its size field must be its length) or the module refuses it.
bool applyChunkFile(kovahost::KovaHost& host, uint32_t type, int32_t instance, const ChunkFileOption& option,
                    KeyValueWriter& writer, std::ostream& err);

// The lowercase hexadecimal SHA-256 of the bytes.
std::string sha256Hex(const std::vector<uint8_t>& bytes);

}  // namespace kovahostcli
