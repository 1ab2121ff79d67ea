#include <fstream>
#include <string>

#include "tools/kova/chunk_files.h"
#include "tools/kova/commands.h"
#include "tools/kova/instance_session.h"
#include "tools/kova/key_value.h"

namespace kovahostcli {

const std::string_view kChunkOptions[6] = {kOpenOption, "type", "rate", "set", "write-chunk", "read-chunk"};

namespace {

// More chunks than any process registers; only there so that a broken count ends the listing.
constexpr int32_t kMaxListedChunks = 256;

}  // namespace

int runChunk(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string error;
  const auto request = readSessionRequest(line, error);
  const auto toWrite = readChunkFileOption(line, "write-chunk", error);
  const auto toRead = readChunkFileOption(line, "read-chunk", error);
  if (!request || !error.empty()) {
    err << "kova-host chunk: " << error << '\n';
    return kExitUsage;
  }
  auto session = InstanceSession::open(line, *request, err);
  if (!session) return kExitFailure;
  kovahost::KovaHost& host = session->host();
  const uint32_t t = session->type();
  const int32_t i = session->instance();
  KeyValueWriter writer(out);

  if (toRead) {
    const int32_t result = applyChunkFile(host, t, i, *toRead, err);
    if (result == kChunkFileUnreadable) return kExitFailure;
    writer.number("setchunk.result", result);
  }
  int32_t count = 0;
  host.call<62>(t, i, &count);
  writer.number("chunk.count", count);
  bool complete = true;
  for (int32_t index = 1; index <= count && index <= kMaxListedChunks; ++index) {
    uint32_t id = 0;
    if (host.call<63>(t, i, index, &id) != 0) continue;
    const auto bytes = fetchChunk(host, t, i, id, err);
    if (!bytes) {
      complete = false;
      continue;
    }
    const std::string name = "chunk." + fourCharacterKey(id);
    writer.number(name + ".size", static_cast<int64_t>(bytes->size()));
    writer.word(name + ".sha256", sha256Hex(*bytes));
  }
  if (toWrite) {
    const auto bytes = fetchChunk(host, t, i, toWrite->id, err);
    std::ofstream file(toWrite->path, std::ios::binary | std::ios::trunc);
    if (!bytes || !file.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()))) {
      err << "kova-host: cannot write chunk " << fourCharacterText(toWrite->id) << " to " << toWrite->path << '\n';
      complete = false;
    }
  }
  const bool clean = session->finish(err);
  return complete && clean ? kExitOk : kExitFailure;
}

}  // namespace kovahostcli
