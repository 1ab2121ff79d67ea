// Our KOVA host: loads a module, opens it as the host does, installs the host callback, reaches
// every routine selector through the entry functions the module hands out, creates and deletes
// instances, places them on the machine's DSPs when it has some, and checks the module's manners:
// the group lock is free after every entry, and after the last close no handle, shared-data
// object, lock, resource file or DSP is left behind.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kova/selector_signatures.h"
#include "platform/kova/selector_table.h"
#include "platform/kova/tmx.h"
#include "platform/kovahost/card_placement.h"
#include "platform/kovahost/host_requests.h"
#include "platform/kovahost/module_library.h"
#include "platform/kovahost/object_registry.h"

namespace kovahost {

// How the host opens a module: through the open procedure the module registered with the engine
// library at attach, through WinPlugInOpen(73), or the first and then the second, as the host's
// loader and then its plug-in manager do.
enum class OpenWay { Registered, HostOpen, Both };

// What a module can leave behind; compared before loading and after unloading.
struct ResourceCounts {
  int32_t handles = 0;
  int32_t resourceFiles = 0;
  int32_t servers = 0;
  int32_t objects = 0;
  int32_t locks = 0;
  int32_t names = 0;
  bool operator==(const ResourceCounts&) const = default;
};
ResourceCounts currentResourceCounts();

struct CloseReport {
  int32_t closeResult = 0;
  ResourceCounts before;
  ResourceCounts after;
  int32_t foreignUnlocks = 0;  // unlocks by a thread that did not own the lock, while loaded
  int32_t heldDSPs = 0;        // DSPs the module was handed and never gave back
  bool leaked() const { return !(before == after) || foreignUnlocks != 0 || heldDSPs != 0; }
};

struct TypeInfo {
  uint32_t id = 0;
  uint32_t product = 0;
  uint32_t manufacturer = 0;
};

// Where the host reads a module's resource file: beside the module, its path with ".rsr" appended.
std::filesystem::path resourceFileOf(const std::filesystem::path& module);

class KovaHost {
 public:
  // Loads and opens the module, installs the host callback and the group token and enables the
  // real-time and offline kinds. Nothing, with the reason in error, when the module cannot be
  // loaded, lacks an export, has no whole resource file (PATH.rsr) or its open fails.
  static std::unique_ptr<KovaHost> load(const std::filesystem::path& path, OpenWay way, std::string& error);
  // Closes (when close() was not called) and unloads the module.
  ~KovaHost();
  KovaHost(const KovaHost&) = delete;
  KovaHost& operator=(const KovaHost&) = delete;

  // The module's descriptor export itself, for any selector.
  int32_t descriptor(uint32_t selector, void** entry) const;
  // The entry fetched at load, null when the module has none.
  void* entry(uint32_t selector) const;

  // Calls an entry with its true signature; -9007 when the module has no entry for it. Every call
  // is followed by the lock check.
  template <uint32_t Selector, class... Args>
  int32_t call(Args... args) {
    using Fn = typename KovaSelectorSignature<Selector>::Fn;
    void* function = entry(Selector);
    if (function == nullptr) return kNoEntry;
    const int32_t result = reinterpret_cast<Fn>(function)(args...);
    afterEntry(Selector);
    return result;
  }
  // The same for a selector known only at run time: one value per argument of the selector.
  int32_t callDynamic(uint32_t selector, const KovaArgValue* args);

  // A real host answers a process's control requests whenever it likes, possibly after further
  // entries. From now on, the requests made during an entry are answered once this many further
  // entries have returned (0, the default: right after the entry that made them).
  void setControlAnswerDelay(int entries) { answerDelay = std::max(entries, 0); }

  // Entries after which the group lock was still held by the calling thread.
  int32_t lockLeaks() const { return leakedLocks; }
  const std::vector<uint32_t>& lockLeakSelectors() const { return leakedLockSelectors; }
  const TmxMutex* groupLock() const { return lock; }

  // Visible types in the host's order (positions 1..count). The routine selectors address types
  // by code only, so the codes come from the component records ('thng') of the module's
  // resource file, each confirmed by the group; a group that answers by position is asked so.
  std::vector<TypeInfo> types();
  // The type codes of the module's component records, in the file's order, as read at loading.
  std::vector<uint32_t> registeredTypeCodes() const;
  int32_t createInstance(uint32_t type, int32_t& instance);
  int32_t deleteInstance(uint32_t type, int32_t instance);
  // Where the host placed an instance this host created, also after its deletion; nothing when
  // its creation placed nothing (no DSP on the machine, or the module did not ask the broker).
  std::optional<DSPPlacement> placement(uint32_t type, int32_t instance) const;

  // What the module told the user in the system's message box since it was loaded, oldest first.
  std::vector<std::string> shownMessages() const;

  // Shared-data tokens the after-entry check has looked at, over the host's life: each once.
  std::size_t examinedTokenCount() const { return tokensExamined; }

  HostRequests& hostRequests() { return *requests; }
  CardPlacement& cardPlacement() { return *cards; }
  ObjectRegistry& objectRegistry() { return *registry; }
  KovaToken groupToken() const { return reinterpret_cast<KovaToken>(&tokenTarget); }

  // Deletes the instances this host created and still holds, closes the module as it was opened
  // and reports what it left behind. The module stays loaded until destruction.
  CloseReport close();
  bool closed() const { return isClosed; }

  static constexpr int32_t kNoEntry = -9007;

 private:
  struct LiveInstance {
    uint32_t type;
    int32_t id;
  };
  struct PlacedInstance {
    uint32_t type;
    int32_t id;
    std::size_t placement;  // in the card placement's order
  };

  KovaHost() = default;
  void afterEntry(uint32_t selector);
  // The engine's side of the shared-data service: a set request a process dispatched for one of
  // its controls is answered by setting that control directly (selector 99), as the engine does,
  // once its delay has run out.
  void answerControlRequests();
  void answerControlRequest(const std::vector<uint8_t>& token);

  using DescriptorProc = int32_t (*)(uint32_t selector, void** entry);
  using WinOpenProc = int32_t (*)(int32_t code);
  using WinCloseProc = int32_t (*)();

  std::unique_ptr<ObjectRegistry> registry;
  std::unique_ptr<HostRequests> requests;
  std::unique_ptr<CardPlacement> cards;
  std::unique_ptr<ModuleLibrary> library;
  std::vector<uint32_t> typeCodes;  // of the resource file's component records
  DescriptorProc descriptorProc = nullptr;
  WinOpenProc winOpen = nullptr;
  WinCloseProc winClose = nullptr;
  KovaCloseProc registeredClose = nullptr;
  OpenWay openWay = OpenWay::Both;
  bool openedRegistered = false;
  bool openedHost = false;
  std::vector<void*> entries;
  const TmxMutex* lock = nullptr;
  int32_t leakedLocks = 0;
  std::vector<uint32_t> leakedLockSelectors;
  std::vector<LiveInstance> instances;
  std::vector<PlacedInstance> placed;
  ResourceCounts baseline;
  int32_t baselineForeignUnlocks = 0;
  std::size_t baselineMessages = 0;
  bool isClosed = false;
  std::size_t tokensExamined = 0;
  bool answeringTokens = false;
  struct HeldRequest {
    std::vector<uint8_t> token;
    int entriesLeft;
  };
  std::vector<HeldRequest> heldRequests;  // in the order they were made
  int answerDelay = 0;
  int tokenTarget = 0;  // its address is the group token the host hands the module
};

const char* openWayName(OpenWay way);

}  // namespace kovahost
