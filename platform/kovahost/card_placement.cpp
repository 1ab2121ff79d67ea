#include "platform/kovahost/card_placement.h"

#include <utility>

#include "platform/kova/klp_test.h"

namespace kovahost {

namespace {

// The placement answers of our host itself, beside the module's own codes: the process offers no
// DSP interface, its type none, or the type answered without a DSP object.
constexpr int32_t kNoProcessInterface = -1;
constexpr int32_t kNoTypeInterface = -2;
constexpr int32_t kNoDSPObject = -3;

// The placement under way on this thread: the module asks for its DSP (request 10) from inside the
// activation, on the activating thread.
struct Underway {
  const CardPlacement* placement = nullptr;
  std::size_t index = 0;  // in the placement's list
};
thread_local Underway underway;

KlpDSPRecord* FirstDSP() {
  KlpRef first = nullptr;
  return GetDSPList(&first) == 0 ? static_cast<KlpDSPRecord*>(first) : nullptr;
}

// The type finds or makes a DSP object for the process, which attaches it; a DSP object the
// process would not take goes again, with its DSP.
int32_t Attach(IKovaDSPProcess& process) {
  KRM::IUnknown* owner = process.GetOwnerType();
  void* face = nullptr;
  if (owner == nullptr || owner->QueryInterface(IID_IKovaDSPProcessType, &face) != 0 || face == nullptr)
    return kNoTypeInterface;
  auto* type = static_cast<IKovaDSPProcessType*>(face);
  void* dsp = nullptr;
  int32_t result = type->FindOrCreateDSPGuarded(&dsp);
  if (result == 0 && dsp == nullptr) result = kNoDSPObject;
  if (result == 0) {
    result = process.AttachDSP(dsp);
    if (result != 0) type->ReleaseDSPIfIdleGuarded(dsp);
  }
  type->Release();
  return result;
}

// Where a DSP of the machine sits: its card's place in the card list and its own on the card.
void Locate(KlpRef descriptor, DSPPlacement& placement) {
  const auto* dsp = static_cast<const KlpDSPRecord*>(descriptor);
  KlpRef first = nullptr;
  if (dsp == nullptr || GetCardList(&first) != 0) return;
  int32_t position = 1;
  for (const auto* card = static_cast<const KlpCardRecord*>(first); card != nullptr; card = card->next, ++position) {
    if (card != dsp->card) continue;
    placement.descriptor = descriptor;
    placement.card = position;
    placement.dsp = dsp->indexOnCard + 1;
    placement.codeWords = static_cast<int32_t>(KlpTestLoadedCode(descriptor).size());
    return;
  }
}

}  // namespace

void CardPlacement::place(KRM::IUnknown* process) {
  // Without a DSP the module is asked nothing: the process runs as on a machine without cards.
  if (FirstDSP() == nullptr) return;
  DSPPlacement placement;
  placement.process = process;
  placement.result = kNoProcessInterface;
  // Listed before the module is asked, so that the DSP it is given, and gives back when it cannot
  // use it, is recorded with the placement.
  std::size_t index = 0;
  {
    const std::lock_guard guard(mutex);
    index = made.size();
    made.push_back(placement);
  }
  const Underway outer = std::exchange(underway, Underway{this, index});
  void* face = nullptr;
  if (process != nullptr && process->QueryInterface(IID_IKovaDSPProcess, &face) == 0 && face != nullptr) {
    auto* dspProcess = static_cast<IKovaDSPProcess*>(face);
    placement.result = Attach(*dspProcess);
    if (placement.result == 0) Locate(dspProcess->GetDSPTag(), placement);
    dspProcess->Release();
  }
  underway = outer;
  const std::lock_guard guard(mutex);
  placement.handedOut = made[index].handedOut;
  placement.released = made[index].released;
  made[index] = placement;
}

KlpRef CardPlacement::handOut(uintptr_t& value) {
  value = 0;
  const std::lock_guard guard(mutex);
  uintptr_t position = 1;
  for (KlpDSPRecord* dsp = FirstDSP(); dsp != nullptr; dsp = dsp->next, ++position) {
    if (!holding.insert(dsp).second) continue;
    value = position;
    if (underway.placement == this) made[underway.index].handedOut = dsp;
    return dsp;
  }
  return nullptr;
}

void CardPlacement::takeBack(KlpRef dsp) {
  const std::lock_guard guard(mutex);
  if (holding.erase(dsp) == 0) return;
  for (DSPPlacement& placement : made)
    if (placement.descriptor == dsp || placement.handedOut == dsp) placement.released = true;
}

int32_t CardPlacement::held() const {
  const std::lock_guard guard(mutex);
  return static_cast<int32_t>(holding.size());
}

std::vector<DSPPlacement> CardPlacement::placements() const {
  const std::lock_guard guard(mutex);
  return made;
}

std::size_t CardPlacement::placementCount() const {
  const std::lock_guard guard(mutex);
  return made.size();
}

}  // namespace kovahost
