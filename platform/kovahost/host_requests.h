// The host callback procedure that a module installs with routine selector 14: requests 10 to 20
// are answered as a host without DSP cards answers them, except that with a card placement the
// requests for a DSP (10 and 17) and for its release (11) go to it; every request is recorded with a
// copy of its record, so that tests and the command-line host can show what a module asked.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/kova/kova_types.h"

namespace kovahost {

class CardPlacement;
class ObjectRegistry;

struct HostRequest {
  int16_t selector = 0;
  bool zeroArgument = true;      // the second argument was 0, as the interface demands
  bool nullRecord = false;       // the third argument was null
  std::vector<uint8_t> record;   // the record's bytes as the module filled them; empty without one
};

class HostRequests {
 public:
  explicit HostRequests(ObjectRegistry& registry) : registry(registry) {}

  // The answer given to a selector from now on (0 for every selector at the start). Request 15
  // also writes `value15` into the module's result word.
  void setAnswer(int16_t selector, int16_t answer);
  void setRequest15Value(int32_t value);
  // Request 18 answers without a registry, as a host without one does.
  void setRegistryOffered(bool offered);
  // The DSPs the host hands out; null for a host without cards.
  void setCardPlacement(CardPlacement* placement);

  std::vector<HostRequest> requests() const;
  void clear();

  // The procedure handed to the module; it reaches the HostRequests made current below.
  static int16_t procedure(int16_t selector, ComponentRecord* zero, void* handleOrPointer);
  static KovaHostCallbackProc callback() { return &procedure; }

  // One host at a time owns the procedure: a module keeps only the procedure, not a context.
  void makeCurrent();
  void release();

 private:
  int16_t answer(int16_t selector, ComponentRecord* zero, void* handleOrPointer);

  ObjectRegistry& registry;
  mutable std::mutex mutex;  // requests may come from any thread the module calls us on
  std::vector<HostRequest> log;
  std::array<int16_t, 21> answers{};
  int32_t value15 = 0;
  bool registryOffered = true;
  CardPlacement* cards = nullptr;
};

// Size of the record a request carries, 0 for requests without one.
std::size_t hostRequestRecordSize(int16_t selector);

}  // namespace kovahost
