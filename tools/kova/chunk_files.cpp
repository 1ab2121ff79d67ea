#include "tools/kova/chunk_files.h"

#include <nettle/sha2.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace kovahostcli {

namespace {

// Far beyond any chunk a module keeps; only there so that a broken size does not ask for gigabytes.
constexpr int32_t kMaxChunkBytes = 64 << 20;

}  // namespace

std::optional<ChunkFileOption> readChunkFileOption(const CommandLine& line, std::string_view name,
                                                   std::string& error) {
  const auto value = line.option(name);
  if (!value) return std::nullopt;
  const auto separator = value->find(kPairSeparator);
  const auto id = separator == std::string_view::npos ? std::nullopt : parseFourCharacterCode(value->substr(0, separator));
  if (!id || separator + 1 >= value->size()) {
    error = "--" + std::string(name) + " wants a four-character chunk ID and a file";
    return std::nullopt;
  }
  return ChunkFileOption{*id, std::string(value->substr(separator + 1))};
}

std::optional<std::vector<uint8_t>> fetchChunk(kovahost::KovaHost& host, uint32_t type, int32_t instance,
                                               uint32_t id, std::ostream& err) {
  int32_t size = 0;
  const int32_t sized = host.call<65>(type, instance, id, &size);
  if (sized != 0 || size < static_cast<int32_t>(kQemChunkHeaderSize) || size > kMaxChunkBytes) {
    err << "kova-host: chunk size request answered " << sized << " with size " << size << '\n';
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size), 0);
  const int32_t result = host.call<66>(type, instance, id, reinterpret_cast<SQemPlugInChunk*>(bytes.data()));
  if (result != 0) {
    err << "kova-host: chunk request answered " << result << '\n';
    return std::nullopt;
  }
  return bytes;
}

int32_t applyChunkFile(kovahost::KovaHost& host, uint32_t type, int32_t instance, const ChunkFileOption& option,
                       std::ostream& err) {
  std::ifstream file(option.path, std::ios::binary);
  std::vector<uint8_t> bytes;
  if (file) bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  uint32_t declared = 0;
  if (bytes.size() >= sizeof declared) std::memcpy(&declared, bytes.data(), sizeof declared);
  // The module reads as far as the size field says; the host hands it no fewer bytes than that.
  if (!file || bytes.size() < kQemChunkHeaderSize || bytes.size() > static_cast<std::size_t>(kMaxChunkBytes) ||
      declared != bytes.size()) {
    err << "kova-host: " << option.path << " is not a chunk file (a 56-byte header whose size field is the file's length)\n";
    return kChunkFileUnreadable;
  }
  return host.call<67>(type, instance, option.id, reinterpret_cast<SQemPlugInChunk*>(bytes.data()));
}

std::string sha256Hex(const std::vector<uint8_t>& bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text;
}

}  // namespace kovahostcli
