#include "platform/kovahost/probe_arguments.h"

namespace kovahost {

ProbeArguments::ProbeArguments(const KovaSelectorInfo& info, uint32_t type, int32_t instance) {
  arguments.resize(info.args.size());
  for (std::size_t i = 0; i < info.args.size(); ++i) {
    if (info.args[i].kind == KovaArgKind::Pointer) {
      buffers.push_back(std::make_unique<std::array<std::max_align_t, kBufferBytes / sizeof(std::max_align_t)>>());
      buffers.back()->fill({});
      arguments[i].pointer = buffers.back()->data();
    }
  }
  if (info.typeArg >= 0) arguments[static_cast<std::size_t>(info.typeArg)].value = type;
  if (info.instanceArg >= 0) arguments[static_cast<std::size_t>(info.instanceArg)].value = instance;
}

}  // namespace kovahost
