// The host's object registry: the objects of a module's older plug-in model register with a kind,
// unregister when they go, and describe themselves in notices of pointer-sized words. From the
// notices the host learns, for every real-time instance, the render callback it must call and the
// custom-data block that callback expects in its render record.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/kova/kova_types.h"
#include "platform/kova/object_registry.h"

namespace kovahost {

// A custom-data block the host handed a module. The engine reads it in every call of the module's
// render callback, on the audio thread, while the module may unregister it on another: the
// registry and every engine share it, and the module's unregistering withdraws it, which waits for
// an engine call that is reading it and keeps every later call from the module.
class CustomDataBlock {
 public:
  explicit CustomDataBlock(std::size_t length);
  CustomDataBlock(const CustomDataBlock&) = delete;
  CustomDataBlock& operator=(const CustomDataBlock&) = delete;

  uint8_t* bytes() const noexcept { return data.get(); }
  int32_t length() const noexcept { return size; }

  // Engine side, around one call: false once withdrawn (the call must not reach the module);
  // after true, leave() when the call is done.
  bool enter() noexcept;
  void leave() noexcept;
  // Module side: when this returns, no engine call reads the block or reaches the module for it.
  void withdraw() noexcept;

 private:
  std::unique_ptr<uint8_t[]> data;
  int32_t size;
  std::atomic<int32_t> callsInside{0};
  std::atomic<bool> withdrawn{false};
};

// What one published real-time plug-in tells the host.
struct PublishedPlugIn {
  const void* object = nullptr;
  uint32_t manufacturer = 0;
  uint32_t product = 0;
  uint32_t type = 0;
  uintptr_t groupToken = 0;
  intptr_t instance = 0;
  int32_t inputPorts = 0;
  int32_t outputPorts = 0;
  uintptr_t renderCallback = 0;   // the worker's callback, 0 when no worker was published
  void* customData = nullptr;     // the host block the custom data copied itself into
  int32_t customDataLength = 0;
  std::shared_ptr<CustomDataBlock> customDataBlock;  // the same block, kept for the engine
};

// One call the module made on the registry, in order.
struct RegistryEvent {
  enum class What { Register, Unregister, Notice } what;
  const void* object;
  int32_t kind;                  // the object's kind (0 when it never registered)
  std::vector<uintptr_t> words;  // the notice, empty otherwise
};

class ObjectRegistry {
 public:
  ObjectRegistry();
  ~ObjectRegistry();
  ObjectRegistry(const ObjectRegistry&) = delete;
  ObjectRegistry& operator=(const ObjectRegistry&) = delete;

  // The interface pointer that host request 18 hands the module.
  void* hostInterface();

  int32_t registerObject(const void* object, int32_t kind);
  int32_t unregisterObject(const void* object);
  int32_t notice(const void* object, std::span<const uintptr_t> words);

  std::vector<PublishedPlugIn> plugIns() const;
  // The plug-in published for an instance of a type; false when none is.
  bool findPlugIn(uint32_t type, intptr_t instance, PublishedPlugIn& out) const;
  std::vector<RegistryEvent> events() const;
  int32_t liveObjectCount() const;
  // Notices that did not parse as their object's kind demands.
  int32_t malformedNotices() const;

 private:
  struct Worker {
    uintptr_t callback = 0;
    std::vector<uintptr_t> customData;
  };

  int32_t noticeLocked(const void* object, int32_t kind, std::span<const uintptr_t> words);
  void completePlugIn(PublishedPlugIn& plugIn, const std::vector<uintptr_t>& customDataSet) const;

  mutable std::mutex mutex;
  std::map<const void*, int32_t> kinds;
  std::map<const void*, Worker> workers;
  std::map<const void*, std::shared_ptr<CustomDataBlock>> blocks;
  std::map<const void*, PublishedPlugIn> published;
  std::vector<RegistryEvent> log;
  int32_t malformed = 0;
  struct Interface;
  std::unique_ptr<Interface> face;
};

}  // namespace kovahost
