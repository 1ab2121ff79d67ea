// One kind of plug-in a module offers: owns its live instances, numbers them, routes the host
// calls the group hands it to the instance with the given ID, broadcasts settings to its
// instances and caches the page-table resources the host asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hostlib/core/macro_tools.h"
#include "hostlib/core/process_group_interface.h"
#include "hostlib/process/process.h"

namespace hostlib {

class CProcessGroup;

// Which process operation a routed selector reaches, what a missing instance answers, whether
// the process's own answer is replaced by 0, and whether the call runs without the group lock
// (then the instance is pinned so that a delete waits for the call to end).
template <uint32_t N>
struct ProcessRoute;

#define HOSTLIB_DECLARE_TYPE_OP_P(Op, params) virtual int32_t Op(HOSTLIB_DROP1 params);
#define HOSTLIB_DECLARE_TYPE_OP_PX HOSTLIB_DECLARE_TYPE_OP_P
#define HOSTLIB_DECLARE_TYPE_OP_T(Op, params)
#define HOSTLIB_DECLARE_TYPE_OP_TX(Op, params)
#define HOSTLIB_DECLARE_TYPE_OP_G(Op, params)
#define HOSTLIB_DECLARE_TYPE_OP_B(Op, params)
#define HOSTLIB_DECLARE_TYPE_OP_N(Op, params)
#define HOSTLIB_DECLARE_TYPE_OP_PR(Op, params)
#define HOSTLIB_DECLARE_TYPE_OP(number, Entry, Op, route, lock, kind, dflt, params, args) \
  HOSTLIB_DECLARE_TYPE_OP_##route(Op, params)

class CProcessType {
 public:
  static constexpr int kPageTableCacheSize = 10;

  CProcessType();
  CProcessType(const CProcessType&) = delete;
  CProcessType& operator=(const CProcessType&) = delete;

  virtual void InitType() {}
  virtual void ReleaseInstances();
  virtual void SetGroup(CProcessGroup* owner) { group = owner; }
  virtual int32_t GetInstanceCount() const;
  virtual void SetTypeIndex(int16_t index);

  KOVA_SELECTORS(HOSTLIB_DECLARE_TYPE_OP)

  virtual int32_t Selector15(int32_t instanceId, EventRecord* event) { return 0; }
  virtual int32_t Selector25(int32_t* out);
  virtual int32_t GetName(int16_t n, uint8_t* name);
  virtual int32_t SetSampleRate(int32_t rate);
  virtual int32_t Selector125(int32_t value);
  virtual int32_t SetTimeCodeInfo(SQemTimeCodeInfo* info);
  virtual int32_t GetTypeCode(uint32_t* code);
  virtual int32_t GetStemFormats(SQemPlugInStemFormats* formats);
  virtual int32_t GetInputChannelCount(int32_t instanceId, int16_t* count) = 0;
  virtual int32_t GetOutputChannelCount(int32_t instanceId, int16_t* count) = 0;
  virtual int32_t Selector16(int32_t value) { return 0; }
  virtual int32_t Selector18(int32_t value) { return 0; }
  virtual int32_t CreateInstance(int32_t* instanceId);
  virtual int32_t DeleteInstance(int32_t instanceId);
  virtual int32_t Selector79(int32_t* out);
  virtual int32_t Selector36Part1(int32_t instanceId, int32_t* out);
  virtual int32_t Selector36Part2(int32_t instanceId, int32_t* out);
  virtual int32_t Selector166(uint8_t* outByte, int32_t* outLong);
  virtual int32_t Selector167(int32_t* out);
  virtual int32_t Selector134(int32_t* out);
  virtual int32_t Selector133(int32_t* out);
  virtual int32_t Selector69(KovaFlagArg on);
  virtual int32_t Selector72(KovaFlagArg on);
  virtual int32_t GetTypeIndex(int16_t* out);
  virtual int32_t GetTypeKind(int32_t* kind);
  virtual int32_t QueryCapability(int32_t query, int32_t* answer);
  virtual int32_t Selector59(int32_t a) { return 0; }
  virtual int32_t Selector73(int32_t instanceId, int32_t a) { return Route<73>(instanceId, a); }
  virtual int32_t Selector74(int32_t instanceId, int32_t a) { return Route<74>(instanceId, a); }
  virtual int32_t SetAuxValue(int32_t a, int32_t b);
  virtual void LoadPageTables();
  // A copy of the page-table resource named by the type code, with two zero bytes after the
  // data; null when the resource file holds none.
  // The resource's bytes followed by two zero bytes; *length is the buffer's whole length.
  virtual uint8_t* LoadPageTableResource(uint32_t code, size_t* length);
  virtual const uint8_t* GetPageTable(uint32_t code);
  // Bytes of the cached table for code (0 when none is cached), so that walks stay inside it.
  size_t GetPageTableLength(uint32_t code) const;
  virtual int32_t GetTypeCodeString(uint8_t* out);
  virtual int32_t NewInstance(int32_t* instanceId);
  virtual ~CProcessType();

  // Null for an ID of 0 or less (without a search) and for an ID no instance has.
  CProcess* FindInstance(int32_t instanceId) const;
  // The instances in list order, as they are now.
  std::vector<CProcess*> InstanceSnapshot() const;
  bool IsEnabled() const noexcept { return enabled != 0; }
  void SetEnabled(bool on) noexcept { enabled = on ? 1 : 0; }
  int32_t Kind() const noexcept { return kind; }
  int16_t Index() const noexcept { return index; }
  CProcessGroup* Group() const noexcept { return group; }
  int32_t SampleRate() const noexcept { return sampleRate; }
  int32_t Selector125Value() const noexcept { return value125; }

  int16_t GetInputChannelCountOrThrow();
  int16_t GetOutputChannelCountOrThrow();

  // Runs fn(process) without the group lock on a pinned instance: a delete of that instance
  // waits until fn returns. Answers `missing` when the instance does not exist.
  template <class Fn>
  int32_t CallPinned(int32_t instanceId, int32_t missing, Fn&& fn);

  // The routing rule of the routed operations.
  template <uint32_t N, class... A>
  int32_t Route(int32_t instanceId, A... args);

 protected:
  // Appends a process made by the derived type; the list is read by unlocked lookups.
  void AppendInstance(CProcess* process);
  // Removes a process from the list and waits until no unlocked call still uses it.
  void RemoveInstance(CProcess* process);
  // Uninitialises and destroys a process that is no longer in the list.
  static void DestroyProcess(CProcess* process);
  const std::vector<CProcess*>& Instances() const noexcept { return *instances; }

  int16_t enabled = 0;
  int32_t kind = 0;
  CProcessGroup* group = nullptr;
  int16_t index = -1;
  int32_t sampleRate = 44100;
  int32_t value125 = 0;
  int32_t timeCodeA = 0;
  int32_t timeCodeB = 0;

 private:
  struct PageTableEntry {
    uint8_t* buffer = nullptr;
    size_t length = 0;
    uint32_t code = 0x2D2D2D2D;  // '----'
    uint32_t tick = 0;
  };
  void Unpin(CProcess* process);

  std::vector<CProcess*>* instances;
  PageTableEntry pageTables[kPageTableCacheSize];
  std::vector<std::pair<CProcess*, int32_t>> pins;
};

}  // namespace hostlib

#include "hostlib/core/process_type_routes.h"
