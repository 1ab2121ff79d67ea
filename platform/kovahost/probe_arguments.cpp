/*
 * Fills an argument list for calling an entry blind: each pointer argument gets its own zeroed
 * buffer, owned by this object for as long as it lives, and the type and instance slots take the
 * given values. code() then chooses between the entry's own result and a result the entry wrote
 * into its last argument.
 */
#include "platform/kovahost/probe_arguments.h"

#include <cstring>

namespace kovahost {

namespace {

bool takesChunk(uint32_t selector) { return selector == 66 || selector == 67 || selector == 128; }
bool writesResult(uint32_t selector) { return selector == 73 || selector == 74; }

}  // namespace

ProbeArguments::ProbeArguments(const KovaSelectorInfo& info, uint32_t type, int32_t instance, ProbeIdentity identity)
    : selector(info.number) {
  arguments.resize(info.args.size());
  for (std::size_t i = 0; i < info.args.size(); ++i) {
    if (info.args[i].kind != KovaArgKind::Pointer) continue;
    buffers.push_back(std::make_unique<Buffer>());
    buffers.back()->fill({});
    arguments[i].pointer = buffers.back()->data();
    // Only a pointer whose pointee is exactly a chunk header gets one. Its totalSize is the header
    // size alone, so the chunk claims no payload beyond the header.
    if (takesChunk(info.number) && info.args[i].pointeeSize == sizeof(SQemPlugInChunk)) {
      SQemPlugInChunk header{};
      header.totalSize = kQemChunkHeaderSize;
      header.manufacturerId = identity.manufacturer;
      header.productId = identity.product;
      header.typeId = type;
      std::memcpy(arguments[i].pointer, &header, sizeof header);
    }
  }
  if (info.typeArg >= 0) arguments[static_cast<std::size_t>(info.typeArg)].value = type;
  if (info.instanceArg >= 0) arguments[static_cast<std::size_t>(info.instanceArg)].value = instance;
}

int32_t ProbeArguments::code(int32_t entryResult) const {
  // The entry's result stands when the selector writes none or the last argument carries no
  // pointer. Otherwise a nonzero entry result still wins: entry 5 with 9 written answers 5, while
  // entry 0 with 9 written answers 9.
  if (!writesResult(selector) || arguments.empty() || arguments.back().pointer == nullptr) return entryResult;
  int32_t written = 0;
  std::memcpy(&written, arguments.back().pointer, sizeof written);
  return entryResult != 0 ? entryResult : written;
}

}  // namespace kovahost
