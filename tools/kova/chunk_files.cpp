/*
 * Moves single chunks between kova-host and a module instance through the host's numbered calls:
 * one gives the count of offered chunks, one the ID at each 1-based index, then size, fetch and
 * set calls for a chosen ID. Options naming an ID and a file are parsed first, and the ID is
 * matched against the offered list. Fetched bytes go to a partial file that is committed into
 * place; a file read back must carry its own length in its first word before it reaches the
 * module. sha256Hex gives the digests that the listing prints.
 */
#include "tools/kova/chunk_files.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files/missing_file.h"
#include "tools/partial_file.h"

namespace kovahostcli {

namespace {

// Far beyond any chunk a module keeps; only there so that a broken size does not ask for gigabytes.
constexpr int32_t kMaxChunkBytes = 64 << 20;
// More chunks than any process registers; only there so that a broken count ends the listing.
constexpr int32_t kMaxListedChunks = 256;

}  // namespace

std::optional<ChunkFileOption> readChunkFileOption(const CommandLine& line, std::string_view name,
                                                   std::string& error) {
  const std::vector<std::string_view> given = line.options(name);
  if (given.empty()) return std::nullopt;
  // One chunk and one file: a second pair would otherwise replace the first unseen.
  if (given.size() > 1) {
    std::string second(given[1]);
    // The pair arrives joined by a zero byte; turning it into a space makes the message read as
    // "ID FILE".
    std::replace(second.begin(), second.end(), kPairSeparator, ' ');
    error = "--" + std::string(name) + " takes one chunk ID and one file, not also " + second;
    return std::nullopt;
  }
  const std::optional<std::string_view> value = given.front();
  const auto separator = value->find(kPairSeparator);
  ChunkFileOption option;
  // A value without the separator leaves ids and path empty, and so does an ID text with no known
  // spelling; both are refused just below.
  if (separator != std::string_view::npos) {
    option.idText = std::string(value->substr(0, separator));
    option.ids = fourCharacterCodesOf(option.idText);
    option.path = std::string(value->substr(separator + 1));
  }
  if (option.ids.empty() || option.path.empty()) {
    error =
        "--" + std::string(name) + " wants a chunk ID, as `chunk` lists it (All_) or as four characters, and a file";
    return std::nullopt;
  }
  return option;
}

std::vector<uint32_t> offeredChunks(kovahost::KovaHost& host, uint32_t type, int32_t instance) {
  int32_t count = 0;
  // count starts at 0 and the call's answer is ignored, so a call that sets nothing lists no
  // chunks.
  host.call<62>(type, instance, &count);
  std::vector<uint32_t> ids;
  // Indices start at 1 and stop at 256; an index whose request fails is skipped, so the list can
  // be shorter than count.
  for (int32_t index = 1; index <= count && index <= kMaxListedChunks; ++index) {
    uint32_t id = 0;
    if (host.call<63>(type, instance, index, &id) == 0) ids.push_back(id);
  }
  return ids;
}

namespace {

// The offered chunk the option names; nothing, after a message naming the file, when none.
std::optional<uint32_t> offeredChunkOf(kovahost::KovaHost& host, uint32_t type, int32_t instance,
                                       const ChunkFileOption& option, std::ostream& err) {
  const std::vector<uint32_t> offered = offeredChunks(host, type, instance);
  // The first of the option's meanings that the instance offers wins, so the listed spelling is
  // tried before the four literal characters.
  for (const uint32_t id : option.ids)
    if (std::find(offered.begin(), offered.end(), id) != offered.end()) return id;
  err << "kova-host: " << option.path << ": the instance offers no chunk " << escapedText(option.idText)
      << "; its chunks:";
  for (const uint32_t id : offered) err << ' ' << fourCharacterKey(id);
  if (offered.empty()) err << " none";
  err << '\n';
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<uint8_t>> fetchChunk(kovahost::KovaHost& host, uint32_t type, int32_t instance,
                                               uint32_t id, std::ostream& err) {
  int32_t size = 0;
  const int32_t sized = host.call<65>(type, instance, id, &size);
  // The size must cover the header and stay within 64 << 20 = 67,108,864 bytes; a nonzero answer
  // is refused as well.
  if (sized != 0 || size < static_cast<int32_t>(kQemChunkHeaderSize) || size > kMaxChunkBytes) {
    err << "kova-host: the size request of chunk " << fourCharacterKey(id) << " answered " << sized << " with size "
        << size << '\n';
    return std::nullopt;
  }
  // A zero-filled buffer of exactly the announced size is handed to the module as the chunk record
  // to fill.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size), 0);
  const int32_t result = host.call<66>(type, instance, id, reinterpret_cast<SQemPlugInChunk*>(bytes.data()));
  if (result != 0) {
    err << "kova-host: the request of chunk " << fourCharacterKey(id) << " answered " << result << '\n';
    return std::nullopt;
  }
  return bytes;
}

bool writeChunkFile(kovahost::KovaHost& host, uint32_t type, int32_t instance, const ChunkFileOption& option,
                    std::ostream& err) {
  const auto id = offeredChunkOf(host, type, instance, option, err);
  const auto bytes = id ? fetchChunk(host, type, instance, *id, err) : std::nullopt;
  if (!bytes) {
    // offeredChunkOf has already named the file when no ID matched, so "not written" is added only
    // after a failed fetch.
    if (id) err << "kova-host: " << option.path << ": not written\n";
    return false;
  }
  vsthostcli::PartialFile partial(option.path);
  std::ofstream file(partial.path(), std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  file.close();
  std::string error;
  // The stream is tested after close, which also catches failed writes; commit is not tried when
  // the stream failed.
  if (!file || !partial.commit(error)) {
    err << "kova-host: cannot write chunk " << fourCharacterKey(*id) << " to " << option.path
        << (error.empty() ? "" : ": " + error) << '\n';
    return false;
  }
  return true;
}

bool applyChunkFile(kovahost::KovaHost& host, uint32_t type, int32_t instance, const ChunkFileOption& option,
                    KeyValueWriter& writer, std::ostream& err) {
  const auto id = offeredChunkOf(host, type, instance, option, err);
  if (!id) return false;
  // A folder opens as a stream that reads nothing; say what it is.
  const std::string reason = files::missingFileReason(option.path, "chunk file");
  std::ifstream file;
  if (reason.empty()) file.open(option.path, std::ios::binary);
  if (!file.is_open()) {
    err << "cannot read " << option.path << (reason.empty() ? "" : ": " + reason) << '\n';
    return false;
  }
  std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
  uint32_t declared = 0;
  // The size field is read in native byte order; a file under four bytes keeps 0 and fails the
  // length test. A 100-byte file must hold 100 there.
  if (bytes.size() >= sizeof declared) std::memcpy(&declared, bytes.data(), sizeof declared);
  // The module reads as far as the size field says; the host hands it no fewer bytes than that.
  if (bytes.size() < kQemChunkHeaderSize || bytes.size() > static_cast<std::size_t>(kMaxChunkBytes) ||
      declared != bytes.size()) {
    err << "kova-host: " << option.path
        << " is not a chunk file (a 56-byte header whose size field is the file's length)\n";
    return false;
  }
  const int32_t result = host.call<67>(type, instance, *id, reinterpret_cast<SQemPlugInChunk*>(bytes.data()));
  // The answer is written whether or not the module accepts the chunk.
  writer.number("setchunk.result", result);
  if (result == 0) return true;
  err << "kova-host: the module refused " << option.path << " as chunk " << fourCharacterKey(*id)
      << ": setchunk.result=" << result << '\n';
  return false;
}

std::string sha256Hex(const std::vector<uint8_t>& bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  // Each byte becomes two lowercase digits, high nibble first, giving 64 characters for the
  // 32-byte digest.
  for (const uint8_t byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text;
}

}  // namespace kovahostcli
