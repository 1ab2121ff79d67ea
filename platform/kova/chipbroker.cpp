// Stand-in for the DSP manager: one manager object that hands out one broker; every request is
// accepted (or answered as a test set it) and recorded, and an accepted activation goes on to the
// host's placer when a host has installed one.
#include <map>
#include <mutex>
#include <set>

#include "platform/kova/chipbroker_test.h"

namespace {

struct BrokerState {
  std::mutex guard;
  bool available = true;
  std::map<std::string, int32_t> answers;
  std::vector<ChipBrokerCall> calls;
  std::multiset<const void*> live;
  int32_t references = 0;
  int32_t nextGroupValue = 1;
  ChipBrokerPlacer* placer = nullptr;
};

BrokerState& State() {
  static BrokerState state;
  return state;
}

int32_t Record(const char* operation, const void* object) {
  auto& s = State();
  std::lock_guard lock(s.guard);
  s.calls.push_back({operation, object});
  auto it = s.answers.find(operation);
  return it == s.answers.end() ? 0 : it->second;
}

class Broker final : public IChipBroker {
 public:
  int32_t QueryInterface(const KRM::GUID& iid, void** out) override {
    if (!out) return KRM::kE_NOINTERFACE;
    if (KRM::SameGUID(iid, IID_IChipBroker) || KRM::SameGUID(iid, KRM::IID_IUnknown)) {
      *out = static_cast<IChipBroker*>(this);
      AddRef();
      return 0;
    }
    *out = nullptr;
    return KRM::kE_NOINTERFACE;
  }
  int32_t AddRef() override {
    std::lock_guard lock(State().guard);
    return ++State().references;
  }
  int32_t Release() override {
    std::lock_guard lock(State().guard);
    return --State().references;
  }
  int32_t AddProcess(KRM::IUnknown* process) override {
    const int32_t answer = Record("AddProcess", process);
    if (answer == 0) {
      std::lock_guard lock(State().guard);
      State().live.insert(process);
    }
    return answer;
  }
  int32_t RemoveProcess(KRM::IUnknown* process) override {
    const int32_t answer = Record("RemoveProcess", process);
    std::lock_guard lock(State().guard);
    auto it = State().live.find(process);
    if (it != State().live.end()) State().live.erase(it);
    return answer;
  }
  int32_t ActivateProcess(KRM::IUnknown* process) override {
    const int32_t answer = Record("ActivateProcess", process);
    ChipBrokerPlacer* placer = nullptr;
    {
      std::lock_guard lock(State().guard);
      placer = State().placer;
    }
    if (answer == 0 && placer) placer->place(process);
    return answer;
  }
  int32_t DeactivateProcess(KRM::IUnknown* process) override { return Record("DeactivateProcess", process); }
  int32_t RegisterGroup(KRM::IUnknown* group, int32_t* value) override {
    const int32_t answer = Record("RegisterGroup", group);
    if (value) {
      std::lock_guard lock(State().guard);
      *value = answer == 0 ? State().nextGroupValue++ : 0;
    }
    return answer;
  }
  int32_t UnregisterGroup(int32_t value) override {
    return Record("UnregisterGroup", reinterpret_cast<const void*>(intptr_t(value)));
  }
};

Broker& TheBroker() {
  static Broker broker;
  return broker;
}

}  // namespace

extern "C" KRM::IUnknown* GetChipBroker() {
  {
    std::lock_guard lock(State().guard);
    if (!State().available) return nullptr;
  }
  TheBroker().AddRef();
  return &TheBroker();
}

void ChipBrokerTestReset() {
  std::lock_guard lock(State().guard);
  State().available = true;
  State().answers.clear();
  State().calls.clear();
  State().live.clear();
}

void ChipBrokerTestSetPlacer(ChipBrokerPlacer* placer) {
  std::lock_guard lock(State().guard);
  State().placer = placer;
}

void ChipBrokerTestSetAvailable(bool available) {
  std::lock_guard lock(State().guard);
  State().available = available;
}

void ChipBrokerTestSetAnswer(const std::string& operation, int32_t answer) {
  std::lock_guard lock(State().guard);
  State().answers[operation] = answer;
}

std::vector<ChipBrokerCall> ChipBrokerTestCalls() {
  std::lock_guard lock(State().guard);
  return State().calls;
}

int32_t ChipBrokerTestLiveProcessCount() {
  std::lock_guard lock(State().guard);
  return int32_t(State().live.size());
}

int32_t ChipBrokerTestReferenceCount() {
  std::lock_guard lock(State().guard);
  return State().references;
}
