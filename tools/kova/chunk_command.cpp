/*
 * Runs the chunk command. It reads the module request and the --write-chunk and --read-chunk
 * options, refuses an output that would overwrite an input, and opens an instance session. It then
 * applies the file to read, if any, lists every offered chunk with its size and SHA-256, writes
 * the named chunk to its file, and finishes the session. The exit is ok only when every step
 * succeeded and the session finished cleanly.
 */
#include <string>
#include <vector>

#include "tools/kova/chunk_files.h"
#include "tools/kova/commands.h"
#include "tools/kova/instance_session.h"
#include "tools/kova/key_value.h"

namespace kovahostcli {

const std::string_view kChunkOptions[6] = {kOpenOption, "type", "rate", "set", "write-chunk", "read-chunk"};

int runChunk(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string error;
  const auto request = readSessionRequest(line, error);
  // readChunkFileOption sets error only when it fails, so an earlier message survives a later
  // success.
  const auto toWrite = readChunkFileOption(line, "write-chunk", error);
  const auto toRead = readChunkFileOption(line, "read-chunk", error);
  // value_or("") turns the absence of a refusal back into an empty error.
  if (toWrite && error.empty()) error = vsthostcli::outputFolderRefusal(toWrite->path, "--write-chunk").value_or("");
  // The overwrite check needs the module's own files, so it runs only once the request has been
  // read.
  if (request && toWrite && error.empty()) {
    std::vector<vsthostcli::CommandInput> inputs = moduleFiles(request->module);
    if (toRead) inputs.push_back({toRead->path, "the chunk file --read-chunk reads"});
    error = vsthostcli::inputOverwriteRefusal(toWrite->path, inputs, "chunk").value_or("");
  }
  if (!request || !error.empty()) {
    err << "kova-host chunk: " << error << '\n';
    return kExitUsage;
  }
  auto session = InstanceSession::open(*request, err);
  if (!session) return kExitFailure;
  // Checked after the session opens, because which libraries are loaded is known only once an
  // instance exists.
  if (const auto refusal = toWrite ? loadedLibraryRefusal(toWrite->path, "chunk") : std::nullopt) {
    err << "kova-host chunk: " << *refusal << '\n';
    return kExitUsage;
  }
  kovahost::KovaHost& host = session->host();
  const uint32_t t = session->type();
  const int32_t i = session->instance();
  KeyValueWriter writer(out);

  // A refused chunk still shows what the instance holds; the exit status tells, and no chunk is
  // written from an instance that did not take what it was given.
  const bool applied = !toRead || applyChunkFile(host, t, i, *toRead, writer, err);
  // Falls to false when the applied file was refused, a listed chunk cannot be fetched or the
  // chunk file cannot be written.
  bool complete = applied;
  const std::vector<uint32_t> offered = offeredChunks(host, t, i);
  writer.number("chunk.count", static_cast<int64_t>(offered.size()));
  for (const uint32_t id : offered) {
    const auto bytes = fetchChunk(host, t, i, id, err);
    if (!bytes) {
      complete = false;
      continue;
    }
    const std::string name = "chunk." + fourCharacterKey(id);
    writer.number(name + ".size", static_cast<int64_t>(bytes->size()));
    writer.word(name + ".sha256", sha256Hex(*bytes));
  }
  if (toWrite && !applied) err << "kova-host: " << toWrite->path << ": not written\n";
  // Short-circuit: writeChunkFile is not called at all when the read file was not applied.
  if (toWrite && (!applied || !writeChunkFile(host, t, i, *toWrite, err))) complete = false;
  // Finish runs whatever happened above, so the session is always closed through it.
  const bool clean = session->finish(err);
  return complete && clean ? kExitOk : kExitFailure;
}

}  // namespace kovahostcli
