// Stand-in for the host's system-extension library: memory handles, resource files in the .rsr
// format, ticks, events, the key map and string conversions. Handles and open files are tracked
// so a host can check after a module closes that nothing leaked.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/kova/rsr_format.h"
#include "platform/kova/zellext_test.h"
#include "platform/kova/zellext_trace.h"

namespace {

// A handle is the address of `master`; the block around it keeps what the host knows about it.
struct HandleBlock {
  // Handles are cast straight back to HandleBlock*, so this pointer must stay the first member. It
  // points at size + 1 zeroed bytes, so even a zero-size handle has a valid, zero-terminated
  // block.
  char* master = nullptr;
  int32_t size = 0;
  bool locked = false;
  bool marked = false;
  // Set only on handles made by ResourceHandle. CloseFile and ZxReleaseResource act only on
  // handles with this flag, and ZxDetachResource clears it.
  bool resource = false;
  // The reference number of the open file the resource was read from, which CloseFile matches when
  // it frees attached handles.
  int16_t file = 0;
  uint32_t type = 0;
  int16_t id = 0;
  std::string name;
};
static_assert(offsetof(HandleBlock, master) == 0);

struct ResFile {
  std::vector<RsrResource> resources;
};

// All extension state lives in one function-local static, guarded by a recursive mutex. A test
// hook or a traced call can therefore take the guard again on the same thread without deadlocking.
struct ExtensionState {
  std::recursive_mutex guard;
  // Every live handle block. BlockOf checks membership here, so a freed or foreign handle counts
  // as invalid instead of being read.
  std::set<HandleBlock*> handles;
  // A value of -1 means unlimited allocations. Zero makes the next MakeHandle fail, and a positive
  // value counts down once for each success.
  int32_t allocationsLeft = -1;
  // Atomics let ZxTickCount and ZxTestSetTicks run without taking the guard.
  std::atomic<bool> fixedTicks{false};
  std::atomic<uint32_t> ticks{0};
  ZxEventHook eventHook = nullptr;
  void* eventContext = nullptr;
  uint8_t keys[16] = {};
  std::map<int16_t, ResFile> files;
  // A value of 0 means no current file. Reference numbers start at 100, so 0 never names an open
  // file.
  int16_t current = 0;
  int16_t nextRef = 100;
  int16_t resError = 0;
  int16_t memError = 0;
  std::vector<uint16_t> trace;
  std::vector<std::string> debugMessages;
  std::vector<std::string> shownMessages;
  uint8_t scratch[32] = {};
  std::set<void*> regions;
};

ExtensionState& State() {
  static ExtensionState state;
  return state;
}

std::mutex& TableGuard() {
  static std::mutex guard;
  return guard;
}

std::map<uint16_t, ZxOrdinalEntry>& Table() {
  static std::map<uint16_t, ZxOrdinalEntry> table;
  return table;
}

// Returns null for a null handle or an address not in the live set. Every handle operation goes
// through this check first.
HandleBlock* BlockOf(KovaHandle handle) {
  auto* block = reinterpret_cast<HandleBlock*>(handle);
  return handle && State().handles.count(block) ? block : nullptr;
}

// Example: after ZxTestFailAllocationsAfter(2), the first two calls succeed, and the third sets
// memError to -108 and returns null without allocating.
KovaHandle MakeHandle(int32_t size, const uint8_t* data) {
  auto& s = State();
  if (size < 0) return nullptr;
  if (s.allocationsLeft == 0) {
    s.memError = -108;
    return nullptr;
  }
  // The count drops only on success paths, so a negative value (unlimited) is never decremented.
  if (s.allocationsLeft > 0) --s.allocationsLeft;
  auto* block = new HandleBlock;
  block->master = new char[size_t(size) + 1]{};
  block->size = size;
  if (data && size > 0) std::memcpy(block->master, data, size_t(size));
  s.handles.insert(block);
  s.memError = 0;
  // The caller gets the address of the master pointer, not the data, so *handle reaches the bytes.
  return &block->master;
}

void FreeBlock(HandleBlock* block) {
  State().handles.erase(block);
  delete[] block->master;
  delete block;
}

// Each fetch copies the resource's bytes into a fresh handle. Fetching the same resource twice
// gives two distinct handles, and each must be released.
KovaHandle ResourceHandle(int16_t file, const RsrResource& r) {
  KovaHandle handle = MakeHandle(int32_t(r.data.size()), r.data.data());
  if (!handle) return nullptr;
  auto* block = reinterpret_cast<HandleBlock*>(handle);
  block->resource = true;
  block->file = file;
  block->type = r.type;
  block->id = r.id;
  block->name = r.name;
  return handle;
}

ResFile* CurrentFile() {
  auto it = State().files.find(State().current);
  return it == State().files.end() ? nullptr : &it->second;
}

// Compares a std::string with a length-prefixed string: first the length byte, then that many
// bytes. A null name never matches.
bool NameEquals(const std::string& name, const uint8_t* pstr) {
  return pstr && name.size() == pstr[0] && std::memcmp(name.data(), pstr + 1, pstr[0]) == 0;
}

// A newly opened file becomes the current file. On a read failure, resError is set to -39 and -1
// is returned.
int16_t OpenFile(const std::filesystem::path& path) {
  auto resources = RsrReadFile(path);
  auto& s = State();
  if (!resources) {
    s.resError = -39;
    return -1;
  }
  const int16_t ref = s.nextRef++;
  s.files[ref].resources = std::move(*resources);
  s.current = ref;
  s.resError = 0;
  return ref;
}

void CloseFile(int16_t ref) {
  auto& s = State();
  if (ref == 0 || s.files.erase(ref) == 0) {
    s.resError = -43;
    return;
  }
  // Closing a file releases the resources still attached to it, as the host does.
  std::vector<HandleBlock*> attached;
  for (auto* block : s.handles) {
    if (block->resource && block->file == ref) attached.push_back(block);
  }
  for (auto* block : attached) FreeBlock(block);
  // The map is ordered by reference number and references only grow, so the highest remaining
  // reference is the most recently opened file still open. That file becomes current, or 0 when
  // none is left.
  if (s.current == ref) s.current = s.files.empty() ? 0 : s.files.rbegin()->first;
  s.resError = 0;
}

uint32_t ClockTicks() {
  using namespace std::chrono;
  const auto now = steady_clock::now().time_since_epoch();
  // Ticks come at 60 per second. For example, 1,500,000 µs × 60 / 1,000,000 gives 90 ticks.
  return uint32_t(duration_cast<microseconds>(now).count() * 60 / 1000000);
}

// The (void)s cast keeps functions that never read s free of unused-variable warnings.
#define ZX_LOCK                  \
  auto& s = State();             \
  std::lock_guard lock(s.guard); \
  (void)s

}  // namespace

// emplace leaves an existing entry in place, so the first registration of an ordinal wins over
// later duplicates.
ZxOrdinalRegistrar::ZxOrdinalRegistrar(std::span<const ZxOrdinalEntry> entries) {
  std::lock_guard lock(TableGuard());
  for (const auto& entry : entries) Table().emplace(entry.ordinal, entry);
}

// Each exported function calls this before taking the state guard for its own work. As a result,
// the trace records an ordinal even when the call then fails on bad input.
void ZxTraceCall(uint16_t ordinal) {
  auto& s = State();
  std::lock_guard lock(s.guard);
  s.trace.push_back(ordinal);
}

const ZxOrdinalEntry* ZxFindOrdinal(uint16_t ordinal) {
  std::lock_guard lock(TableGuard());
  auto it = Table().find(ordinal);
  return it == Table().end() ? nullptr : &it->second;
}

std::vector<ZxOrdinalEntry> ZxOrdinalTable() {
  std::lock_guard lock(TableGuard());
  std::vector<ZxOrdinalEntry> entries;
  for (const auto& [ordinal, entry] : Table()) entries.push_back(entry);
  return entries;
}

std::vector<uint16_t> ZxTestTrace() {
  ZX_LOCK;
  return s.trace;
}

void ZxTestClearTrace() {
  ZX_LOCK;
  s.trace.clear();
}

extern "C" {

KovaHandle ZxNewHandle(int32_t size) {
  ZxTraceCall(383);
  ZX_LOCK;
  return MakeHandle(size, nullptr);
}

void ZxHLock(KovaHandle handle) {
  ZxTraceCall(5001);
  ZX_LOCK;
  if (auto* block = BlockOf(handle)) block->locked = true;
}

void ZxHUnlock(KovaHandle handle) {
  ZxTraceCall(5002);
  ZX_LOCK;
  if (auto* block = BlockOf(handle)) block->locked = false;
}

void ZxDisposeHandle(KovaHandle handle) {
  ZxTraceCall(250);
  ZX_LOCK;
  if (auto* block = BlockOf(handle)) {
    FreeBlock(block);
    s.memError = 0;
  } else {
    s.memError = -109;
  }
}

void ZxHMarkRequest(KovaHandle handle) {
  ZxTraceCall(6057);
  ZX_LOCK;
  if (auto* block = BlockOf(handle)) block->marked = true;
}

int32_t ZxGetHandleSize(KovaHandle handle) {
  ZxTraceCall(301);
  ZX_LOCK;
  auto* block = BlockOf(handle);
  return block ? block->size : 0;
}

int16_t ZxCurResFile() {
  ZxTraceCall(238);
  ZX_LOCK;
  return s.current;
}

int16_t ZxFSpOpenResFile(const ZxFileSpec* spec, int8_t permission) {
  ZxTraceCall(961);
  ZX_LOCK;
  // The permission argument is not consulted. The path in the spec is length-prefixed and is
  // converted to a std::string before opening.
  if (!spec) return -1;
  return OpenFile(std::string(reinterpret_cast<const char*>(spec->path + 1), spec->path[0]));
}

void ZxUseResFile(int16_t refNum) {
  ZxTraceCall(532);
  ZX_LOCK;
  // Zero is accepted and leaves no current file, so current-file lookups then find nothing. Any
  // other reference must be open, or resError becomes -193 and the current file stays unchanged.
  if (refNum == 0 || s.files.count(refNum)) {
    s.current = refNum;
    s.resError = 0;
  } else {
    s.resError = -193;
  }
}

void ZxCloseResFile(int16_t refNum) {
  ZxTraceCall(229);
  ZX_LOCK;
  CloseFile(refNum);
}

int16_t ZxOpenResFileByPath(const char* path, ZxByteOrderProc fix) {
  ZxTraceCall(6562);
  ZX_LOCK;
  if (!path) return -1;
  return OpenFile(path);
}

void ZxCloseResFileByPath(int16_t refNum) {
  ZxTraceCall(6563);
  ZX_LOCK;
  CloseFile(refNum);
}

int16_t ZxMakeFileSpec(const uint8_t* path, ZxFileSpec* spec) {
  ZxTraceCall(955);
  if (!path || !spec) return -50;
  // Copies the length byte plus that many bytes, so spec->path must hold at least path[0] + 1
  // bytes.
  std::memcpy(spec->path, path, size_t(path[0]) + 1);
  return 0;
}

KovaHandle ZxGet1NamedResource(uint32_t type, const uint8_t* name) {
  ZxTraceCall(289);
  ZX_LOCK;
  if (auto* file = CurrentFile()) {
    for (const auto& r : file->resources) {
      // Only the current file is searched, and the first resource whose type and name both match
      // is returned.
      if (r.type == type && NameEquals(r.name, name)) return ResourceHandle(s.current, r);
    }
  }
  s.resError = -192;
  return nullptr;
}

void ZxGetResInfo(KovaHandle resource, int16_t* id, uint32_t* type, uint8_t* name) {
  ZxTraceCall(316);
  ZX_LOCK;
  auto* block = BlockOf(resource);
  if (!block || !block->resource) {
    s.resError = -192;
    return;
  }
  if (id) *id = block->id;
  if (type) *type = block->type;
  if (name) {
    // Names longer than 255 bytes are cut to 255 so the length fits the prefix byte.
    name[0] = uint8_t(std::min<size_t>(block->name.size(), 255));
    std::memcpy(name + 1, block->name.data(), name[0]);
  }
}

void ZxReleaseResource(KovaHandle resource) {
  ZxTraceCall(455);
  ZX_LOCK;
  auto* block = BlockOf(resource);
  // Plain handles and detached resources are ignored here and must be freed with ZxDisposeHandle.
  if (block && block->resource) FreeBlock(block);
}

int16_t ZxCount1Resources(uint32_t type) {
  ZxTraceCall(235);
  ZX_LOCK;
  auto* file = CurrentFile();
  if (!file) return 0;
  return int16_t(std::count_if(file->resources.begin(), file->resources.end(),
                               [&](const RsrResource& r) { return r.type == type; }));
}

KovaHandle ZxGet1IndResource(uint32_t type, int16_t index) {
  ZxTraceCall(288);
  ZX_LOCK;
  if (auto* file = CurrentFile()) {
    int16_t seen = 0;
    for (const auto& r : file->resources) {
      // The index is 1-based. An index of 0, a negative index or one past the count matches
      // nothing and sets resError to -192.
      if (r.type == type && ++seen == index) return ResourceHandle(s.current, r);
    }
  }
  s.resError = -192;
  return nullptr;
}

void ZxDetachResource(KovaHandle resource) {
  ZxTraceCall(242);
  ZX_LOCK;
  // Once detached, the handle survives CloseFile and becomes an ordinary handle owned by the
  // caller.
  if (auto* block = BlockOf(resource)) block->resource = false;
}

KovaHandle ZxGetResource(uint32_t type, int16_t id) {
  ZxTraceCall(290);
  ZX_LOCK;
  // The current file first, then the other open files, most recently opened first.
  std::vector<int16_t> order{s.current};
  for (auto it = s.files.rbegin(); it != s.files.rend(); ++it) {
    // Walks the files in descending reference order, which is most recently opened first. If
    // current is 0, the find below skips it.
    if (it->first != s.current) order.push_back(it->first);
  }
  for (int16_t ref : order) {
    auto it = s.files.find(ref);
    if (it == s.files.end()) continue;
    for (const auto& r : it->second.resources) {
      if (r.type == type && r.id == id) return ResourceHandle(ref, r);
    }
  }
  s.resError = -192;
  return nullptr;
}

// A 'STR#' resource: a 16-bit big-endian count, then length-prefixed strings.
void ZxGetIndString(uint8_t* out, int16_t listId, int16_t index) {
  ZxTraceCall(302);
  if (!out) return;
  // The output starts as an empty string, so every early return leaves a valid zero-length result.
  out[0] = 0;
  ZX_LOCK;
  for (const auto& [ref, file] : s.files) {
    for (const auto& r : file.resources) {
      if (r.type != KovaFourCC("STR#") || r.id != listId || r.data.size() < 2) continue;
      // Example: the data bytes 00 02 03 'a' 'b' 'c' 01 'z' give a count of 2. Index 1 yields
      // "abc" from position 2, and index 2 yields "z" from position 6.
      const int count = r.data[0] << 8 | r.data[1];
      size_t pos = 2;
      for (int i = 1; i <= count && pos < r.data.size(); ++i) {
        const size_t length = r.data[pos];
        if (pos + 1 + length > r.data.size()) return;
        if (i == index) {
          out[0] = uint8_t(length);
          std::memcpy(out + 1, r.data.data() + pos + 1, length);
          return;
        }
        pos += 1 + length;
      }
      return;
    }
  }
}

int16_t ZxResError() {
  ZxTraceCall(719);
  ZX_LOCK;
  return s.resError;
}

int16_t ZxMemError() {
  ZxTraceCall(586);
  ZX_LOCK;
  return s.memError;
}

uint32_t ZxTickCount() {
  ZxTraceCall(521);
  auto& s = State();
  // Returns the value set by ZxTestSetTicks while fixed ticks are on, and otherwise the live 60 Hz
  // clock.
  return s.fixedTicks ? s.ticks.load() : ClockTicks();
}

int16_t ZxGetNextEvent(uint16_t mask, EventRecord* event) {
  ZxTraceCall(267);
  ZxEventHook hook;
  void* context;
  {
    ZX_LOCK;
    hook = s.eventHook;
    context = s.eventContext;
  }
  // No event is ever reported. The record is zeroed and the result is always 0, and the call
  // exists mainly to give the test hook a turn.
  if (event) *event = EventRecord{};
  // The hook is called after the guard is released, so it does not run with the state lock held.
  if (hook) hook(context);
  return 0;
}

void ZxGetKeys(uint8_t keyMap[16]) {
  ZxTraceCall(305);
  ZX_LOCK;
  if (keyMap) std::memcpy(keyMap, s.keys, 16);
}

uint64_t ZxMicroseconds() {
  ZxTraceCall(6526);
  using namespace std::chrono;
  return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// The decimal text of the value goes into a length-prefixed string, so out needs at least 12 bytes
// for values down to INT32_MIN.
void ZxNumToString(int32_t value, uint8_t* out) {
  ZxTraceCall(389);
  if (!out) return;
  const std::string text = std::to_string(value);
  out[0] = uint8_t(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

double ZxFixedToDouble(int32_t value) {
  ZxTraceCall(1244);
  // Treats the value as 16.16 fixed point. For example, 0x00018000 gives 98304 / 65536, which is
  // 1.5.
  return double(value) / 65536.0;
}

void ZxC2PStr(char* buffer) {
  ZxTraceCall(7186);
  if (!buffer) return;
  // The copy shifts the text right by one byte to make room for the length prefix. Only the first
  // 255 characters are counted, and the terminating zero is not moved.
  const size_t length = std::min<size_t>(std::strlen(buffer), 255);
  std::memmove(buffer + 1, buffer, length);
  buffer[0] = char(uint8_t(length));
}

void ZxP2CStr(uint8_t* buffer) {
  ZxTraceCall(7187);
  if (!buffer) return;
  const size_t length = buffer[0];
  // Shifts the text left over the length byte and writes a zero after it, converting in place
  // within the same buffer.
  std::memmove(buffer, buffer + 1, length);
  buffer[length] = 0;
}

void ZxDebugStr(const uint8_t* message) {
  ZxTraceCall(239);
  if (!message) return;
  ZX_LOCK;
  s.debugMessages.emplace_back(reinterpret_cast<const char*>(message + 1), message[0]);
}

void ZxShowMessage(const char* caption, const char* text) {
  // For example, the caption "Err" with the text "x" becomes "Err: x". A null or empty caption
  // gives the text alone.
  std::string shown = caption != nullptr && *caption != '\0' ? std::string(caption) + ": " : std::string();
  if (text != nullptr) shown += text;
  {
    ZX_LOCK;
    s.shownMessages.push_back(shown);
  }
  // The box the user would see: on a console, a line of standard error.
  std::fprintf(stderr, "%s\n", shown.c_str());
}

// A single 32-byte area shared by all callers and returned without taking the guard.
void* ZxScratchArea() {
  ZxTraceCall(6500);
  return State().scratch;
}

void* ZxNewRgn() {
  ZxTraceCall(387);
  ZX_LOCK;
  auto* region = new Rect{};
  s.regions.insert(region);
  return region;
}

void ZxSetClip(void* region) {
  ZxTraceCall(465);
}

void ZxDisposeRgn(void* region) {
  ZxTraceCall(248);
  ZX_LOCK;
  // Only regions made by ZxNewRgn are deleted. Any other pointer, or a second dispose, is ignored.
  if (s.regions.erase(region) != 0) delete static_cast<Rect*>(region);
}

int32_t ZxObjectCall582(void* object) {
  ZxTraceCall(582);
  return object ? 0 : -1;
}

int16_t ZxIsValidObject(void* object) {
  ZxTraceCall(982);
  return object ? 1 : 0;
}

int32_t ZxObjectCall983(void* object) {
  ZxTraceCall(983);
  return object ? 0 : -1;
}

void ZxReleaseObject(void* object) {
  ZxTraceCall(985);
}

void* ZxGetNativeWindow(OpaqueGrafPtr port) {
  ZxTraceCall(7);
  return port;
}

}  // extern "C"

// Leaves handles, open files, regions, resError and memError untouched, so leak counts survive a
// reset.
void ZxTestReset() {
  ZX_LOCK;
  s.allocationsLeft = -1;
  s.fixedTicks = false;
  s.eventHook = nullptr;
  s.eventContext = nullptr;
  std::memset(s.keys, 0, sizeof s.keys);
  s.trace.clear();
  s.debugMessages.clear();
  s.shownMessages.clear();
}

void ZxTestFailAllocationsAfter(int32_t successes) {
  ZX_LOCK;
  s.allocationsLeft = successes < 0 ? -1 : successes;
}

int32_t ZxTestLiveHandleCount() {
  ZX_LOCK;
  return int32_t(s.handles.size());
}

void ZxTestSetTicks(uint32_t ticks) {
  State().ticks = ticks;
  State().fixedTicks = true;
}

void ZxTestUseClockTicks() {
  State().fixedTicks = false;
}

void ZxTestSetEventHook(ZxEventHook hook, void* context) {
  ZX_LOCK;
  s.eventHook = hook;
  s.eventContext = context;
}

void ZxTestSetKeyDown(uint16_t keyCode, bool down) {
  ZX_LOCK;
  if (keyCode >= 128) return;
  // Key codes 0 to 127 map to bit keyCode % 8 of byte keyCode / 8. For example, key 10 sets the
  // value 4 in keys[1].
  const uint8_t bit = uint8_t(1u << (keyCode % 8));
  if (down) {
    s.keys[keyCode / 8] |= bit;
  } else {
    s.keys[keyCode / 8] &= uint8_t(~bit);
  }
}

int32_t ZxTestOpenResFileCount() {
  ZX_LOCK;
  return int32_t(s.files.size());
}

std::vector<std::string> ZxTestDebugMessages() {
  ZX_LOCK;
  return s.debugMessages;
}

std::vector<std::string> ZxTestShownMessages() {
  ZX_LOCK;
  return s.shownMessages;
}

namespace {

#define ZX_ENTRY(ordinal, fn) \
  { ordinal, #fn, reinterpret_cast<void*>(&fn) }
// Each ordinal here matches the one its function passes to ZxTraceCall, which lets a trace be read
// back through ZxFindOrdinal.
const ZxOrdinalEntry kEntries[] = {
    ZX_ENTRY(383, ZxNewHandle),
    ZX_ENTRY(5001, ZxHLock),
    ZX_ENTRY(5002, ZxHUnlock),
    ZX_ENTRY(250, ZxDisposeHandle),
    ZX_ENTRY(6057, ZxHMarkRequest),
    ZX_ENTRY(301, ZxGetHandleSize),
    ZX_ENTRY(238, ZxCurResFile),
    ZX_ENTRY(961, ZxFSpOpenResFile),
    ZX_ENTRY(532, ZxUseResFile),
    ZX_ENTRY(229, ZxCloseResFile),
    ZX_ENTRY(6562, ZxOpenResFileByPath),
    ZX_ENTRY(6563, ZxCloseResFileByPath),
    ZX_ENTRY(955, ZxMakeFileSpec),
    ZX_ENTRY(289, ZxGet1NamedResource),
    ZX_ENTRY(316, ZxGetResInfo),
    ZX_ENTRY(455, ZxReleaseResource),
    ZX_ENTRY(235, ZxCount1Resources),
    ZX_ENTRY(288, ZxGet1IndResource),
    ZX_ENTRY(242, ZxDetachResource),
    ZX_ENTRY(290, ZxGetResource),
    ZX_ENTRY(302, ZxGetIndString),
    ZX_ENTRY(719, ZxResError),
    ZX_ENTRY(586, ZxMemError),
    ZX_ENTRY(521, ZxTickCount),
    ZX_ENTRY(267, ZxGetNextEvent),
    ZX_ENTRY(305, ZxGetKeys),
    ZX_ENTRY(6526, ZxMicroseconds),
    ZX_ENTRY(389, ZxNumToString),
    ZX_ENTRY(1244, ZxFixedToDouble),
    ZX_ENTRY(7186, ZxC2PStr),
    ZX_ENTRY(7187, ZxP2CStr),
    ZX_ENTRY(239, ZxDebugStr),
    ZX_ENTRY(6500, ZxScratchArea),
    ZX_ENTRY(387, ZxNewRgn),
    ZX_ENTRY(465, ZxSetClip),
    ZX_ENTRY(248, ZxDisposeRgn),
    ZX_ENTRY(582, ZxObjectCall582),
    ZX_ENTRY(982, ZxIsValidObject),
    ZX_ENTRY(983, ZxObjectCall983),
    ZX_ENTRY(985, ZxReleaseObject),
    ZX_ENTRY(7, ZxGetNativeWindow),
};
#undef ZX_ENTRY

// Registers the table when this file's statics are initialized, and uses a lock separate from the
// state guard.
const ZxOrdinalRegistrar registrar{kEntries};

}  // namespace
