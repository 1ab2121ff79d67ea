// Our host's DSP manager at work: when the broker activates a process and the machine has DSPs,
// the process's type finds or makes a DSP object for it (asking the host for a DSP with request 10
// and loading its DSP code) and the process attaches it, as a host's DSP manager places processes.
// Requests 10 (or 17) hand out the first DSP no module holds, request 11 takes it back. A process
// that gets no DSP runs on the host's processor, as on a machine without cards.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "platform/kova/chipbroker_test.h"
#include "platform/kova/klp.h"

namespace kovahost {

struct DSPPlacement {
  const void* process = nullptr;
  KlpRef descriptor = nullptr;  // the DSP's, null when not placed
  int32_t result = 0;           // the module's answer to the placement; 0 when the process runs on a DSP
  int32_t card = 0;             // 1-based in the machine's card list, 0 when not placed
  int32_t dsp = 0;              // 1-based on its card
  int32_t codeWords = 0;        // words of DSP code the module loaded onto the DSP
  KlpRef handedOut = nullptr;   // the DSP the module was given for it (request 10), placed or not
  bool released = false;        // the module gave back the DSP it was given or placed on (request 11)
};

class CardPlacement final : public ChipBrokerPlacer {
 public:
  // The broker's activation of a process.
  void place(KRM::IUnknown* process) override;

  // Request 10 or 17: the descriptor of the first DSP no module holds and its 1-based place in the
  // machine's DSP list; null when every DSP is held.
  KlpRef handOut(uintptr_t& value);
  // Request 11: the DSP goes back to the machine.
  void takeBack(KlpRef dsp);

  // DSPs handed out and not taken back.
  int32_t held() const;
  // Every placement so far, in order; one per activation on a machine with DSPs.
  std::vector<DSPPlacement> placements() const;
  std::size_t placementCount() const;

 private:
  mutable std::mutex mutex;  // requests come on whichever thread the module calls from
  std::set<KlpRef> holding;
  std::vector<DSPPlacement> made;
};

}  // namespace kovahost
