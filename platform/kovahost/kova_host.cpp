/*
 * Loads a module from its shared library and resource file, opens it the chosen way, and fetches
 * every routine selector's entry once so later calls go through those pointers. After each entry
 * call, afterEntry checks the group lock and answers control requests the module dispatched
 * through the shared-data service, possibly some entries later. Instances created here are tracked
 * so close() can delete them, and their DSP placements are recorded so they can still be found
 * after deletion. Resource counts taken at load are compared with counts taken at close to report
 * what the module left behind.
 */
#include "platform/kovahost/kova_host.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/kova/chipbroker_test.h"
#include "platform/kova/rsr_format.h"
#include "platform/kova/tmx_test.h"
#include "platform/kova/zellext_test.h"

namespace kovahost {

namespace {

constexpr int32_t kHostOpenCode = 73;
// Kinds of types the host runs: the offline format and the real-time format.
constexpr int32_t kOfflineKind = 1;
constexpr int32_t kRealtimeKind = 3;
constexpr uint32_t kComponentResource = KovaFourCC("thng");
constexpr std::size_t kComponentRecordBytes = 12;
constexpr uint32_t kTokenSetValue = KovaFourCC("SETV");
constexpr uint32_t kTokenControlValue = KovaFourCC("CAVL");
constexpr std::size_t kValueTokenBytes = 42;

// The type codes of a resource file's component records, in the file's order.
std::vector<uint32_t> componentTypeCodes(const std::vector<RsrResource>& resources) {
  std::vector<uint32_t> codes;
  for (const RsrResource& resource : resources) {
    // Anything but a component resource is skipped, and so is one shorter than a whole 12-byte
    // record, so a short record is never read past its data.
    if (resource.type != kComponentResource || resource.data.size() < kComponentRecordBytes) continue;
    // Component records are stored in the host's big-endian order: type, subtype, manufacturer.
    uint32_t subtype = 0;
    // Bytes 4 to 7 are read as the subtype, most significant first: bytes 00 00 01 02 give 0x0102,
    // that is 258, whatever the host's own byte order.
    for (int b = 4; b < 8; ++b) subtype = (subtype << 8) | resource.data[static_cast<std::size_t>(b)];
    codes.push_back(subtype);
  }
  return codes;
}

}  // namespace

// A snapshot of the test counters for everything a module can leave behind; load takes one as the
// baseline and close takes another to compare.
ResourceCounts currentResourceCounts() {
  ResourceCounts counts;
  counts.handles = ZxTestLiveHandleCount();
  counts.resourceFiles = ZxTestOpenResFileCount();
  counts.servers = TmxTestLiveServerCount();
  counts.objects = TmxTestLiveObjectCount();
  counts.locks = TmxTestLiveLockCount();
  counts.names = TmxTestReservedNameCount();
  return counts;
}

const char* openWayName(OpenWay way) {
  switch (way) {
    case OpenWay::Registered: return "registered";
    case OpenWay::HostOpen: return "host-open";
    case OpenWay::Both: return "both";
  }
  return "?";
}

std::filesystem::path resourceFileOf(const std::filesystem::path& module) {
  return module.string() + ".rsr";
}

std::unique_ptr<KovaHost> KovaHost::load(const std::filesystem::path& path, OpenWay way, std::string& error) {
  std::unique_ptr<KovaHost> host(new KovaHost());
  host->openWay = way;
  // The baselines are taken before the library is opened, so whatever the module's attach creates
  // counts against it.
  host->baseline = currentResourceCounts();
  host->baselineForeignUnlocks = TmxTestForeignUnlockCount();
  host->baselineMessages = ZxTestShownMessages().size();
  host->registry = std::make_unique<ObjectRegistry>();
  host->requests = std::make_unique<HostRequests>(*host->registry);
  // The callback and the DSP placer are installed before the library is opened, so they are in
  // place before any module code runs.
  host->requests->makeCurrent();
  host->cards = std::make_unique<CardPlacement>();
  host->requests->setCardPlacement(host->cards.get());
  ChipBrokerTestSetPlacer(host->cards.get());

  host->library = ModuleLibrary::open(path, error);
  if (!host->library) return nullptr;
  host->descriptorProc = host->library->function<DescriptorProc>("_PI_GetRoutineDescriptor");
  host->winOpen = host->library->function<WinOpenProc>("WinPlugInOpen");
  host->winClose = host->library->function<WinCloseProc>("WinPlugInClose");
  if (host->descriptorProc == nullptr || host->winOpen == nullptr || host->winClose == nullptr ||
      host->library->symbol("NewPlugIn") == nullptr) {
    error = path.string() + ": not a KOVA module: it lacks one of the four module exports";
    // Marked closed so that the destructor skips close(), which would otherwise call into a module
    // that was never opened.
    host->isClosed = true;
    return nullptr;
  }
  // The host learns the type codes from the module's resource file, and the module reads its own
  // resources there: without a whole one it offers no type, which would hide what is wrong.
  const std::filesystem::path resourceFile = resourceFileOf(path);
  std::string reason;
  const auto resources = RsrReadFile(resourceFile, reason);
  if (!resources) {
    error = "its resource file " + resourceFile.string() + " " + reason;
    host->isClosed = true;
    return nullptr;
  }
  host->typeCodes = componentTypeCodes(*resources);

  // The module's attach registered its procedures with the engine library, unless it opened itself.
  const KovaOpenProc registeredOpen = TmxTestOpenProc();
  // These are read after the library is opened, because the module registers them in its attach;
  // the close procedure is kept for close().
  host->registeredClose = TmxTestCloseProc();
  if (way != OpenWay::HostOpen) {
    if (registeredOpen == nullptr) {
      error = "the module did not register its open and close procedures with the engine library";
      host->isClosed = true;
      return nullptr;
    }
    const int32_t result = registeredOpen();
    // Set before the result is checked: a failed open still returns nullptr, and the destructor's
    // close() then calls the registered close.
    host->openedRegistered = true;
    if (result != 0) {
      error = "the module's open procedure answered " + std::to_string(result);
      return nullptr;
    }
  }
  if (way != OpenWay::Registered) {
    const int32_t result = host->winOpen(kHostOpenCode);
    // For the same reason, close() calls winClose whenever this is set, even when the open failed.
    host->openedHost = true;
    if (result != 0) {
      error = "WinPlugInOpen(73) answered " + std::to_string(result);
      return nullptr;
    }
  }
  host->lock = TmxTestLastCreatedLock();

  host->entries.assign(kKovaLastSelector + 1, nullptr);
  for (uint32_t selector = 0; selector <= kKovaLastSelector; ++selector)
    if (host->descriptorProc(selector, &host->entries[selector]) != 0) host->entries[selector] = nullptr;

  // These calls come only after every entry has been fetched, because call() reaches the module
  // through those entries.
  host->call<14>(HostRequests::callback());
  host->call<38>(host->groupToken());
  host->call<91>(kRealtimeKind);
  host->call<91>(kOfflineKind);
  return host;
}

KovaHost::~KovaHost() {
  // The module is closed while its library is still loaded. Only then is the library unloaded,
  // which runs its detach, and after that the callback and the placer are withdrawn.
  if (!isClosed) close();
  library.reset();
  if (requests) requests->release();
  if (cards) ChipBrokerTestSetPlacer(nullptr);
}

std::vector<std::string> KovaHost::shownMessages() const {
  std::vector<std::string> shown = ZxTestShownMessages();
  // Drops the messages shown before load; the min keeps the erase in range when the history is
  // shorter than the baseline.
  shown.erase(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(std::min(baselineMessages, shown.size())));
  return shown;
}

int32_t KovaHost::descriptor(uint32_t selector, void** out) const { return descriptorProc(selector, out); }

void* KovaHost::entry(uint32_t selector) const { return selector < entries.size() ? entries[selector] : nullptr; }

int32_t KovaHost::callDynamic(uint32_t selector, const KovaArgValue* args) {
  void* function = entry(selector);
  if (function == nullptr) return kNoEntry;
  const int32_t result = KovaCallEntry(selector, function, args);
  afterEntry(selector);
  return result;
}

void KovaHost::afterEntry(uint32_t selector) {
  // Checked once per entry: a selector is added to leakedLockSelectors each time an entry returns
  // with the lock still held.
  if (lock != nullptr && TmxTestLockHeldByCaller(lock)) {
    ++leakedLocks;
    leakedLockSelectors.push_back(selector);
  }
  answerControlRequests();
}

void KovaHost::answerControlRequests() {
  // answerControlRequest makes entries itself, and each of those runs afterEntry. This flag makes
  // those nested runs return at once, so they neither take tokens nor count down delays.
  if (answeringTokens) return;
  answeringTokens = true;
  // Only what arrived since the last entry: a check that looked at the whole history would grow
  // with every control change the session ever made.
  auto tokens = TmxTestTakeDispatchedTokens();
  tokensExamined += tokens.size();
  // Held requests count down before new ones join. A token taken during entry E with a delay of 2
  // is at 1 after E+1 and at 0 after E+2, when it is answered; with a delay of 0 it is answered
  // right after E.
  for (HeldRequest& held : heldRequests) --held.entriesLeft;
  for (std::vector<uint8_t>& token : tokens) heldRequests.push_back({std::move(token), answerDelay});
  // Answered in the order they were made; the answers' own entries make no requests of this kind.
  const auto due = std::stable_partition(heldRequests.begin(), heldRequests.end(),
                                         [](const HeldRequest& held) { return held.entriesLeft <= 0; });
  // Due requests are moved out and erased before any answer runs, so the held list is settled
  // while the answers make entries.
  std::vector<HeldRequest> answering(std::make_move_iterator(heldRequests.begin()), std::make_move_iterator(due));
  heldRequests.erase(heldRequests.begin(), due);
  for (const HeldRequest& held : answering) answerControlRequest(held.token);
  answeringTokens = false;
}

void KovaHost::answerControlRequest(const std::vector<uint8_t>& token) {
  // The value word starts at offset 38, so 42 bytes is the shortest token that can be read;
  // shorter tokens are ignored.
  if (token.size() < kValueTokenBytes) return;
  const auto word = [&token](std::size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, token.data() + offset, sizeof value);
    return value;
  };
  // Words are read in the host's own byte order. Only a set-value token for a control value is
  // answered; any other token is dropped.
  if (word(4) != kTokenSetValue || word(8) != kTokenControlValue) return;
  const auto nameId = static_cast<int32_t>(word(0));
  const auto value = static_cast<int32_t>(word(38));
  for (const LiveInstance& live : instances) {
    int16_t count = 0;
    call<40>(live.type, live.id, &count);
    // Controls are numbered from 1 up to the count the instance reports; when call<40> fails,
    // count stays 0 and the instance is skipped.
    for (int32_t index = 1; index <= count; ++index) {
      int32_t controlName = 0;
      // A name id of 0 never matches, so such a token sets nothing. Every live instance that has a
      // control with the named id gets the value.
      if (call<86>(live.type, live.id, index, &controlName) == 0 && controlName == nameId && nameId != 0)
        call<99>(live.type, live.id, index, value);
    }
  }
}

std::vector<uint32_t> KovaHost::registeredTypeCodes() const { return typeCodes; }

std::vector<TypeInfo> KovaHost::types() {
  std::vector<TypeInfo> found;
  const int32_t countResult = call<22>();
  // A failing count, such as kNoEntry, becomes 0, and then neither loop finds a type.
  const int32_t count = std::max(countResult, 0);
  // A group that answers type queries by position names its types itself; otherwise the host
  // learns the type codes from the component records in the module's resource file.
  for (int32_t position = 1; position <= count; ++position) {
    TypeInfo info;
    // Stops at the first position the group does not answer; the types at earlier positions are
    // kept.
    if (call<6>(static_cast<uint32_t>(position), &info.manufacturer, &info.product, &info.id) != 0) break;
    found.push_back(info);
  }
  if (!found.empty()) return found;
  for (const uint32_t code : registeredTypeCodes()) {
    // At most count types are taken from the file's codes; a code the group rejects is skipped and
    // does not count.
    if (static_cast<int32_t>(found.size()) >= count) break;
    TypeInfo info;
    if (call<6>(code, &info.manufacturer, &info.product, &info.id) == 0) found.push_back(info);
  }
  return found;
}

int32_t KovaHost::createInstance(uint32_t type, int32_t& instance) {
  instance = 0;
  // The broker places the instance while the module creates it.
  const std::size_t before = cards->placementCount();
  const int32_t result = call<19>(type, &instance);
  if (result != 0) return result;
  instances.push_back({type, instance});
  const std::size_t after = cards->placementCount();
  if (after > before) placed.push_back({type, instance, after - 1});
  return result;
}

int32_t KovaHost::deleteInstance(uint32_t type, int32_t instance) {
  const int32_t result = call<20>(type, instance);
  // The instance is removed whatever the module answers, so the loop in close() always shrinks
  // instances and ends.
  std::erase_if(instances, [&](const LiveInstance& live) { return live.type == type && live.id == instance; });
  return result;
}

std::optional<DSPPlacement> KovaHost::placement(uint32_t type, int32_t instance) const {
  // Searched newest first, so an id the module reused resolves to its latest placement; an index
  // beyond the current placements falls through to older records.
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    if (it->type != type || it->id != instance) continue;
    const auto all = cards->placements();
    if (it->placement < all.size()) return all[it->placement];
  }
  return std::nullopt;
}

CloseReport KovaHost::close() {
  CloseReport report;
  report.before = baseline;
  // A second close() does not close again, but it still measures counts, foreign unlocks and held
  // DSPs against the load baseline.
  if (!isClosed) {
    isClosed = true;
    while (!instances.empty()) {
      // The instance is copied before deletion because deleteInstance erases that element;
      // instances are deleted newest first.
      const LiveInstance live = instances.back();
      deleteInstance(live.type, live.id);
    }
    if (openedHost) report.closeResult = winClose();
    // The registered close is called only if the registered open was called.
    if (openedRegistered && registeredClose != nullptr) registeredClose();
  }
  report.after = currentResourceCounts();
  report.foreignUnlocks = TmxTestForeignUnlockCount() - baselineForeignUnlocks;
  report.heldDSPs = cards->held();
  return report;
}

}  // namespace kovahost
