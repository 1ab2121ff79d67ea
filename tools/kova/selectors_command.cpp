/*
 * Loads a module and asks its descriptor for selectors 0 to 200 and the highest 32-bit number,
 * printing whether an entry came back and the result of each. Then every selector the selector
 * table routes to Process is called with probe arguments three ways: with a type code no type has,
 * with instance 0 of the first type and, when one could be made without a reported failure, with a
 * live instance of it. The live instance is deleted before the module closes; the command fails
 * when closing reports leftovers or when making the instance reported a failure.
 */
#include <algorithm>
#include <string>

#include "platform/kovahost/probe_arguments.h"
#include "tools/kova/commands.h"
#include "tools/kova/instance_session.h"
#include "tools/kova/key_value.h"

namespace kovahostcli {

const std::string_view kSelectorsOptions[1] = {kOpenOption};

namespace {

// With the highest selector below, 202 selectors are asked in all.
constexpr uint32_t kLastProbedSelector = 200;
constexpr uint32_t kHighestSelector = 4294967295u;

// key(12, "entry") gives "sel.12.entry".
std::string key(uint32_t selector, std::string_view field) {
  return "sel." + std::to_string(selector) + "." + std::string(field);
}

// A type code that no type of the module has.
uint32_t unknownTypeCode(const std::vector<kovahost::TypeInfo>& types) {
  // Counts down from 'zzzz' until no type matches: with types 'zzzz' and 'zzzy' the answer is
  // 'zzzx'.
  uint32_t code = KovaFourCC("zzzz");
  while (std::any_of(types.begin(), types.end(), [code](const kovahost::TypeInfo& t) { return t.id == code; })) --code;
  return code;
}

}  // namespace

int runSelectors(const CommandLine& line, std::ostream& out, std::ostream& err) {
  // Its probes hand the module buffers for ports it would draw into, so the module is opened as the
  // host opens it, views off and instances not placed, unless --open says otherwise.
  std::string error;
  // false, so --cards alone does not switch to the registered opening.
  const auto module = readModuleRequest(line, error, false);
  if (!module) {
    err << error << '\n';
    return kExitUsage;
  }
  auto host = loadModule(*module, err);
  if (!host) return kExitFailure;
  KeyValueWriter writer(out);

  std::vector<uint32_t> probed;
  for (uint32_t selector = 0; selector <= kLastProbedSelector; ++selector) probed.push_back(selector);
  probed.push_back(kHighestSelector);
  int64_t entries = 0;
  for (const uint32_t selector : probed) {
    // A non-null start value, so an entry the descriptor leaves untouched is printed as yes and
    // counted.
    void* entry = reinterpret_cast<void*>(uintptr_t{1});
    const int32_t result = host->descriptor(selector, &entry);
    writer.word(key(selector, "entry"), entry != nullptr ? "yes" : "no");
    writer.number(key(selector, "result"), result);
    if (entry != nullptr) ++entries;
  }

  const auto types = host->types();
  const uint32_t unknownType = unknownTypeCode(types);
  int32_t live = 0;
  // Zero when there are no types; no instance is made then, but the instance-0 probes still use
  // it.
  const uint32_t firstType = types.empty() ? 0 : types.front().id;
  const bool created = !types.empty() && host->createInstance(firstType, live) == 0;
  // An instance whose module reported a failure while making it probes nothing the module would do.
  const bool usable = !created || moduleReportedNoFailure(*host, firstType, err);
  const bool haveLive = created && usable;
  if (!haveLive) err << "kova-host: no live instance of the first type; sel.S.live is left out\n";

  // The first type's manufacturer and product, or a default identity when the module has no types.
  const kovahost::ProbeIdentity identity =
      types.empty() ? kovahost::ProbeIdentity{} : kovahost::ProbeIdentity{types.front().manufacturer, types.front().product};
  const auto probe = [&](const KovaSelectorInfo& info, uint32_t type, int32_t instance) {
    const kovahost::ProbeArguments arguments(info, type, instance, identity);
    // The printed number is what the arguments make of the raw result of the dynamic call.
    return arguments.code(host->callDynamic(info.number, arguments.values()));
  };
  for (const KovaSelectorInfo& info : KovaSelectorTable()) {
    if (info.route != KovaRoute::Process) continue;
    // The unknown type is probed with instance 1.
    writer.number(key(info.number, "unknown_type"), probe(info, unknownType, 1));
    writer.number(key(info.number, "instance0"), probe(info, firstType, 0));
    if (haveLive) writer.number(key(info.number, "live"), probe(info, firstType, live));
  }
  // Deleted before closeModule, which reports what the module left behind after its last close.
  if (created) host->deleteInstance(firstType, live);

  writer.number("entries", entries);
  writer.number("lock.leaks", host->lockLeaks());
  const bool closed = closeModule(*host, err);
  // Fails when closing found leftovers or the live instance was unusable.
  return closed && usable ? kExitOk : kExitFailure;
}

}  // namespace kovahostcli
