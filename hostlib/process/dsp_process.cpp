/*
 * Implements the DSP side of a process: attaching a CDSP object, counting its use and driving the
 * engine's connection transactions for the process's talkers (outputs) and listeners (inputs).
 * AttachDSPObject records the DSP, tells the owner type and reactivates connections; DetachDSP
 * deactivates them and then lets the DSP go. On failure, each path restores what it changed.
 * Engine calls go through the `connections` pointer, which by default is the shared
 * EngineConnections object. ConnectionBracket wraps them in the engine's prepare-for-connections
 * calls, and ChangePorts does the per-port work with undo.
 */
#include "hostlib/process/dsp_process.h"

#include <cstring>

#include "hostlib/core/dsp_process_type.h"
#include "hostlib/core/process_group.h"
#include "hostlib/core/process_type.h"
#include "hostlib/core/tmx_error.h"
#include "platform/kova/tmx.h"

namespace hostlib {

namespace {

// ChangePorts treats this answer like 0, so a port already in the wanted state neither stops the
// loop nor starts an undo.
constexpr int32_t kNothingToUndo = kErrNothingToUndo;  // a port already as asked
// Written into the instance field only while the engine builds a spec for one manufacturer/product
// pair; FillPlugInSpec replaces it with the instance ID afterwards.
constexpr uint32_t kInstanceSentinel = 0x87654321;

// Forwards each call unchanged to the engine function of the same name; the two prepare calls pass
// 0 as their first argument.
class EngineConnectionsAPI final : public SPIQemConnectionsAPI {
 public:
  int32_t ReactivateTalker(const SQemPlugInSpec* spec, int32_t output) override {
    return QemReactivateTalker(spec, output);
  }
  int32_t DeactivateTalker(const SQemPlugInSpec* spec, int32_t output) override {
    return QemDeactivateTalker(spec, output);
  }
  int32_t ReactivateListener(const SQemPlugInSpec* spec, int32_t input) override {
    return QemReactivateListener(spec, input);
  }
  int32_t DeactivateListener(const SQemPlugInSpec* spec, int32_t input) override {
    return QemDeactivateListener(spec, input);
  }
  int32_t Gestalt(uint32_t selector, intptr_t* value) override { return QemGestalt(selector, value); }
  int32_t PrepareForConnections(int32_t begin) override { return QemPrepareForConnections(0, begin); }
  int32_t PrepareForConnectionsStatus() override { return QemPrepareForConnectionsStatus(0); }
  int32_t CreatePlugInSpec(uint32_t manufacturer, uint32_t product, uint32_t type, SQemPlugInSpec* spec) override {
    return QemCreatePlugInSpec(manufacturer, product, type, spec);
  }
};

int32_t& InstanceField(SQemPlugInSpec* spec) {
  // Byte 48 of the 52-byte record.
  return *reinterpret_cast<int32_t*>(spec->trailing + 4);
}

// Opens the engine's prepare-for-connections bracket unless it is open already, and closes
// what it opened.
class ConnectionBracket {
 public:
  explicit ConnectionBracket(SPIQemConnectionsAPI& api) : api(api) {}
  // Closing in the destructor ends the bracket on early returns and on exceptions alike.
  ~ConnectionBracket() { Close(); }
  // A nonzero status means a bracket is already open, so this answers 0 and leaves `opened` false;
  // an inner bracket therefore never closes an outer one.
  int32_t Open() {
    if (api.PrepareForConnectionsStatus() != 0) return 0;
    const int32_t result = api.PrepareForConnections(1);
    opened = result == 0;
    return result;
  }
  void Close() {
    if (opened) api.PrepareForConnections(0);
    opened = false;
  }

 private:
  SPIQemConnectionsAPI& api;
  bool opened = false;
};

}  // namespace

SPIQemConnectionsAPI& EngineConnections() {
  // Built on first use; every CDSPProcess points here until SetConnectionsAPI hands in another
  // object.
  static EngineConnectionsAPI api;
  return api;
}

CDSPProcess::CDSPProcess() = default;
CDSPProcess::~CDSPProcess() = default;

// Both interface IDs answer with the IProcess2 pointer and one added reference; a null `out` or
// any other ID goes to the base class.
int32_t CDSPProcess::NonDelegatingQueryInterface(const KRM::GUID& iid, void** out) {
  if (out && (KRM::SameGUID(iid, IID_IProcess2) || KRM::SameGUID(iid, IID_IProcess))) {
    *out = static_cast<IProcess2*>(this);
    static_cast<IProcess2*>(this)->AddRef();
    return 0;
  }
  return CUnknown::NonDelegatingQueryInterface(iid, out);
}

KRM::IUnknown* CDSPProcess::GetComponentInterface() {
  void* out = nullptr;
  // The pointer returned carries the reference added by the query.
  if (NonDelegatingQueryInterface(IID_IProcess2, &out) != 0) return nullptr;
  return static_cast<IProcess2*>(out);
}

// Only the last process to leave re-initialises the shell. Clearing `dsp` makes a second Uninit
// drop no further use.
void CDSPProcess::Uninit() {
  if (dsp) {
    dsp->DropUse();
    // The last user re-initialises the DSP's shell for whoever comes next.
    if (dsp->UseCount() == 0) dsp->SInitShell();
    dsp = nullptr;
    descriptor = nullptr;
  }
  CProcess::Uninit();
}

// Only host-kind DSPs receive the command. The connection pointer's value is narrowed to a 32-bit
// address, and the host's answer is dropped, so this always returns 0.
int32_t CDSPProcess::ConnectInput(int32_t index, void* connection) {
  if (auto* host = dynamic_cast<CProcessDSP*>(dsp))
    host->ConnectInput(typeId, dspIndex, index, int32_t(reinterpret_cast<intptr_t>(connection)));
  return 0;
}

int32_t CDSPProcess::ConnectOutput(int32_t index, void* connection) {
  if (auto* host = dynamic_cast<CProcessDSP*>(dsp))
    host->ConnectOutput(typeId, dspIndex, index, int32_t(reinterpret_cast<intptr_t>(connection)));
  return 0;
}

int32_t CDSPProcess::DisconnectInput(int32_t index) {
  if (auto* host = dynamic_cast<CProcessDSP*>(dsp)) host->DisconnectInput(typeId, dspIndex, index);
  return 0;
}

int32_t CDSPProcess::DisconnectOutput(int32_t index) {
  if (auto* host = dynamic_cast<CProcessDSP*>(dsp)) host->DisconnectOutput(typeId, dspIndex, index);
  return 0;
}

bool CDSPProcess::HasConnectionManager() {
  intptr_t manager = 0;
  // True only when the gestalt succeeds and gives a nonzero manager.
  return connections->Gestalt(kGestaltConnections, &manager) == 0 && manager != 0;
}

// Without a process type all IDs stay 0; a GetTypeIDs error throws. The instance ID is written
// whatever CreatePlugInSpec answers.
int32_t CDSPProcess::FillPlugInSpec(SQemPlugInSpec* out) {
  if (!out) return kErrNullOutArgument;
  uint32_t manufacturer = 0, product = 0, type = 0, typeCode = 0;
  if (processType) {
    processType->GetTypeCode(&typeCode);
    if (CProcessGroup* group = processType->Group())
      ThrowIfError(group->GetTypeIDs(typeCode, &manufacturer, &product, &type));
  }
  if (manufacturer == KovaFourCC("Zell") && product == KovaFourCC("Mixr"))
    InstanceField(out) = int32_t(kInstanceSentinel);
  const int32_t result = connections->CreatePlugInSpec(manufacturer, product, type, out);
  InstanceField(out) = GetInstanceID();
  return result;
}

void CDSPProcess::ChangeConnections(bool reactivate) {
  intptr_t manager = 0;
  ThrowIfError(connections->Gestalt(kGestaltConnections, &manager));
  // A zero manager is raised as -1; the bracket's destructor closes it on any throw below.
  if (manager == 0) throw CTMXError(-1);
  ConnectionBracket bracket(*connections);
  ThrowIfError(bracket.Open());
  ThrowIfError(reactivate ? ReactivateListeners() : DeactivateListeners());
  ThrowIfError(reactivate ? ReactivateTalkers() : DeactivateTalkers());
}

void CDSPProcess::NotifyOwnerType() {
  if (auto* type = dynamic_cast<CDSPProcessType*>(ownerType)) type->ProcessDSPNotice(this);
}

int32_t CDSPProcess::OwnerTypeQuery(int32_t query) {
  auto* type = dynamic_cast<CProcessType*>(ownerType);
  if (type == nullptr) return 0;
  int32_t answer = 0;
  try {
    // Any nonzero status from the type is reported as answer 0.
    if (type->QueryCapability(query, &answer) != 0) return 0;
  } catch (...) {
    return 0;
  }
  return answer;
}

int64_t CDSPProcess::OwnerTypeQuery64(int32_t query) {
  // Example: answer 5 gives 0x0000000500000005; answer -1 gives all ones, which is -1.
  const auto half = static_cast<uint32_t>(OwnerTypeQuery(query));
  return static_cast<int64_t>((uint64_t{half} << 32) | half);
}

int32_t CDSPProcess::SideChainInput() {
  int32_t answer = 0;
  // Asks the process's own type (not the owner type) for capability 5; only a positive answer
  // counts as a side-chain input.
  if (processType && processType->QueryCapability(5, &answer) == 0 && answer > 0) return answer;
  return 0;
}

int32_t CDSPProcess::ChangePorts(Side side, bool reactivate) {
  SQemPlugInSpec spec{};
  // Its result is not checked; the spec is used as filled.
  FillPlugInSpec(&spec);
  using Call = int32_t (SPIQemConnectionsAPI::*)(const SQemPlugInSpec*, int32_t);
  const Call forward =
      side == Side::Talkers
          ? (reactivate ? &SPIQemConnectionsAPI::ReactivateTalker : &SPIQemConnectionsAPI::DeactivateTalker)
          : (reactivate ? &SPIQemConnectionsAPI::ReactivateListener : &SPIQemConnectionsAPI::DeactivateListener);
  const Call undo =
      side == Side::Talkers
          ? (reactivate ? &SPIQemConnectionsAPI::DeactivateTalker : &SPIQemConnectionsAPI::ReactivateTalker)
          : (reactivate ? &SPIQemConnectionsAPI::DeactivateListener : &SPIQemConnectionsAPI::ReactivateListener);
  int16_t count = 0;
  if (side == Side::Talkers) {
    GetNumOutputs(&count);
  } else {
    GetNumInputs(&count);
  }
  std::vector<int32_t> ports;
  int32_t port = side == Side::Talkers ? GetFirstOutputIndex() : GetFirstInputIndex();
  // Example: first index -1 with count 3 gives ports -1, 1, 2, since 0 is stepped over.
  for (int16_t k = 0; k < count; ++k, ++port) {
    if (port == 0) ++port;  // the sequence steps over 0
    ports.push_back(port);
  }
  if (side == Side::Listeners) {
    const int32_t sideChain = SideChainInput();
    if (sideChain > 0) ports.push_back(sideChain);
  }
  // A call that throws is undone as one that fails: the ports up to it go back as they were.
  const auto undoUpTo = [&](size_t i) {
    // Runs the opposite call on every listed port up to and including the failing one.
    for (size_t j = 0; j <= i; ++j) ResultOf([&] { return (connections->*undo)(&spec, ports[j]); });
  };
  for (size_t i = 0; i < ports.size(); ++i) {
    // Inputs the process already has connected need no reactivation.
    if (side == Side::Listeners && reactivate) {
      uint8_t connectedAlready = 1;
      // A failed query also skips the port, since the flag starts at 1.
      if (IsInputConnected(ports[i], &connectedAlready) != 0 || connectedAlready != 0) continue;
    }
    int32_t result = 0;
    try {
      result = (connections->*forward)(&spec, ports[i]);
    } catch (...) {
      undoUpTo(i);
      throw;
    }
    if (result == 0 || result == kNothingToUndo) continue;
    undoUpTo(i);
    return result;
  }
  return 0;
}

int32_t CDSPProcess::DeactivateTalkers() {
  return ChangePorts(Side::Talkers, false);
}
int32_t CDSPProcess::ReactivateTalkers() {
  return ChangePorts(Side::Talkers, true);
}
int32_t CDSPProcess::DeactivateListeners() {
  return ChangePorts(Side::Listeners, false);
}
int32_t CDSPProcess::ReactivateListeners() {
  return ChangePorts(Side::Listeners, true);
}

// A null object answers 0 and attaches nothing.
int32_t CDSPProcess::AttachDSPObject(CDSP* object) {
  if (!object) return 0;
  bool set = false;
  const int32_t result = ResultOf([&] {
    SetInfoValue1(object->GetClientValue());
    SetInfoValue2(int32_t(reinterpret_cast<intptr_t>(object->GetDescriptor())));
    NotifyOwnerType();
    SetDSP(object->GetDescriptor(), object);
    // `set` tells the failure path whether a use was counted and so must be dropped.
    set = true;
    return ReactivateConnections();
  });
  if (result != 0) {
    // Whatever went wrong, thrown or answered, the DSP object goes again.
    SetInfoValue1(0);
    SetInfoValue2(0);
    ResultOf([&] {
      NotifyOwnerType();
      return 0;
    });
    // Without `set`, SetDSP was never reached and no use was added.
    if (set) SetDSP(nullptr, nullptr);
    return result;
  }
  // Set only after the connections came back without error.
  connected = 1;
  return 0;
}

int32_t CDSPProcess::ReactivateConnections() {
  // With no connection manager the ports are left alone and attaching still succeeds.
  if (!HasConnectionManager()) return 0;
  ConnectionBracket bracket(*connections);
  if (const int32_t result = bracket.Open()) return result;
  if (const int32_t result = ReactivateListeners()) return result;
  const int32_t result = ResultOf([&] { return ReactivateTalkers(); });
  // The listeners woken above sleep again when the talkers cannot follow.
  if (result != 0) ResultOf([&] { return DeactivateListeners(); });
  return result;
}

int32_t CDSPProcess::DetachDSP() {
  return ResultOf([&]() -> int32_t {
    // On failure the DSP stays attached and `connected` keeps its value.
    if (const int32_t result = DeactivateConnections()) return result;
    connected = 0;
    SetDSP(nullptr, nullptr);
    SetInfoValue1(0);
    SetInfoValue2(0);
    NotifyOwnerType();
    return 0;
  });
}

int32_t CDSPProcess::DeactivateConnections() {
  if (!HasConnectionManager()) return 0;
  ConnectionBracket bracket(*connections);
  // Its result is ignored, unlike in ReactivateConnections; deactivation goes ahead even when the
  // bracket could not be opened.
  bracket.Open();
  if (const int32_t result = DeactivateTalkers()) return result;
  const int32_t result = ResultOf([&] { return DeactivateListeners(); });
  // The DSP stays attached, so its talkers come back when the listeners cannot follow.
  if (result != 0) ResultOf([&] { return ReactivateTalkers(); });
  return result;
}

// A non-null object gains a use; a null one drops the current object's use. The shell is
// re-initialised only in Uninit.
void CDSPProcess::SetDSP(KlpRef newDescriptor, CDSP* object) {
  if (object) {
    object->AddUse();
  } else if (dsp) {
    dsp->DropUse();
  }
  descriptor = newDescriptor;
  dsp = object;
}

int16_t CDSPProcess::CallPrecGestalt() {
  intptr_t function = 0;
  // The engine gives a function address; 0 when the gestalt fails or the address is null,
  // otherwise the function is called with no arguments.
  if (connections->Gestalt(kGestaltPrecQuery, &function) != 0 || function == 0) return 0;
  return reinterpret_cast<int16_t (*)()>(function)();
}

}  // namespace hostlib
