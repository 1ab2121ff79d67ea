/*
 * Implements the older plug-in model's objects and the render callbacks the engine calls for them.
 * Every port, data block, worker and plug-in registers with the module's process group when built
 * and unregisters when destroyed, and each Publish sends that registry a notice describing the
 * object. CAdaptorPlugIn wires one CProcess into this model: it makes numbered ports, a worker
 * that names the callback, and a custom-data block holding the process, its connection tables and
 * counts. During rendering the engine hands the callback a record whose custom data has the
 * SKovaCustomDataView layout; Render binds the connection records to the record's slot buffers and
 * calls the process to render.
 */
#include "hostlib/process/legacy_plugin.h"

#include <algorithm>
#include <cstring>

#include "hostlib/core/conversions.h"
#include "hostlib/core/module_state.h"
#include "hostlib/core/process_group.h"
#include "hostlib/core/process_type.h"
#include "hostlib/core/pstring.h"
#include "hostlib/core/tmx_error.h"
#include "hostlib/process/legacy_model.h"
#include "hostlib/process/process.h"
#include "platform/kova/tmx.h"

namespace hostlib {

namespace {

// Samples bound to each input when the data's hostCountFlag is 0.
constexpr int32_t kDefaultRenderSamples = 32;

// Registry calls reach the module group only when it is a CProcessGroup; otherwise register,
// unregister and notify do nothing.
CProcessGroup* RegistryGroup() {
  return dynamic_cast<CProcessGroup*>(ModuleGroup());
}

void RegisterObject(void* object, int32_t kind) {
  if (CProcessGroup* group = RegistryGroup()) group->ObjectRegistryRegister(object, kind);
}

void UnregisterObject(void* object) {
  if (CProcessGroup* group = RegistryGroup()) group->ObjectRegistryUnregister(object);
}

void Notify(void* object, const std::vector<uintptr_t>& words) {
  if (CProcessGroup* group = RegistryGroup())
    group->ObjectRegistryNotify(object, words.data(), static_cast<int32_t>(words.size()));
}

// A set goes out as its count followed by each element pointer in list order, so a set of two
// ports adds [2, first, second].
void AppendSet(std::vector<uintptr_t>& words, const CSet& set) {
  words.push_back(static_cast<uintptr_t>(set.Count()));
  for (const CSet::Node* node = set.Head(); node != nullptr; node = node->next)
    words.push_back(reinterpret_cast<uintptr_t>(node->element));
}

// Answers 0 when the type is null or the query fails; otherwise the value the type wrote.
int32_t TypeAnswer(CProcessType* type, int32_t query) {
  int32_t answer = 0;
  if (type != nullptr && type->QueryCapability(query, &answer) != 0) return 0;
  return answer;
}

// Points the instance's connection records at the engine's buffers and renders. The side-chain
// slot sits between the inputs and the outputs.
int16_t Render(SKovaRenderRecord* record, SKovaEngineContext* context, bool alternate) {
  const auto* data = record != nullptr ? static_cast<const SKovaCustomDataView*>(record->customData) : nullptr;
  if (data == nullptr || context == nullptr) return 0;
  const int32_t inputs = std::clamp(data->inputCount, 0, kMaxOfflinePorts);
  const int32_t outputs = std::clamp(data->outputCount, 0, kMaxOfflinePorts);
  const int32_t sideChain = data->sideChainPort;
  // With 2 inputs and a side chain, inputs fill slots 0 and 1, the side chain slot 2, and outputs
  // start at slot 3; without a side chain they start at slot 2.
  const int32_t outputSlot = inputs + (sideChain != 0 ? 1 : 0);
  // The engine's sample count (a negative count becomes 0) when hostCountFlag is set, otherwise
  // 32.
  const int32_t n = data->hostCountFlag != 0 ? std::max(context->sampleCount, 0) : kDefaultRenderSamples;

  // Points every non-null output slot at the engine's silence buffer and answers the output count.
  auto silence = [&]() -> int16_t {
    for (int32_t j = 0; j < outputs; ++j) {
      if (float** slot = record->slots[outputSlot + j]) *slot = context->silenceBuffer;
    }
    return static_cast<int16_t>(outputs);
  };
  auto bind = [](SQemConnection* connection, float** slot, int32_t count) {
    if (connection == nullptr || slot == nullptr) return false;
    connection->buffer = *slot;
    connection->sampleCount = count;
    return true;
  };

  CProcess* process = data->process;
  // A process that will not begin rendering gets silence, and EndRender is not called.
  if (process == nullptr || !process->BeginRender()) return silence();
  bool complete = true;
  // Standard mode stops at the first failed bind; alternate mode still binds every input but keeps
  // the failure in complete.
  for (int32_t i = 0; i < inputs && (complete || alternate); ++i)
    complete = bind(data->inputs[i], record->slots[i], n) && complete;
  // Standard mode binds inputs, outputs, then side chain; alternate mode binds inputs, side chain,
  // then outputs. Outputs get a sample count of 0.
  if (!alternate) {
    for (int32_t j = 0; j < outputs && complete; ++j)
      complete = bind(data->outputs[j], record->slots[outputSlot + j], 0);
  }
  // The side-chain number is 1-based: port 3 binds input connection 2 to the slot after the
  // inputs.
  if (sideChain > 0 && sideChain <= kMaxOfflinePorts && (complete || alternate))
    complete = bind(data->inputs[sideChain - 1], record->slots[inputs], n) && complete;
  if (alternate) {
    for (int32_t j = 0; j < outputs; ++j)
      complete = bind(data->outputs[j], record->slots[outputSlot + j], 0) && complete;
  }
  // Starting at -1 makes an incomplete binding answer silence; EndRender still pairs with the
  // successful BeginRender.
  int32_t result = -1;
  if (complete) {
    int32_t samples = 0;
    result = process->RenderAudio(&samples);
    process->SetRenderedFlag();
  }
  process->EndRender();
  return result == 0 ? 0 : silence();
}

}  // namespace

int16_t StandardRenderCallback(SKovaRenderRecord* record, SKovaEngineContext* context) {
  return Render(record, context, false);
}

int16_t AlternateRenderCallback(SKovaRenderRecord* record, SKovaEngineContext* context) {
  return Render(record, context, true);
}

// Number 0 takes the next free count, so a third input becomes port 3; the port adds itself to the
// plug-in's input or output set, and plugIn must be non-null.
CPlugInPort::CPlugInPort(CPlugIn* plugIn, int32_t number, bool output)
    : plugIn(plugIn), number(number), output(output) {
  CSet& ports = output ? plugIn->outputs : plugIn->inputs;
  if (this->number == 0) this->number = ports.Count() + 1;
  ports.Add(this);
  RegisterObject(this, output ? kKovaObjectOutputPort : kKovaObjectInputPort);
}

CPlugInPort::~CPlugInPort() {
  (output ? plugIn->outputs : plugIn->inputs).Remove(this);
  UnregisterObject(this);
}

int32_t CPlugInPort::GetFormat(int32_t* format, int32_t* channels) {
  if (format != nullptr) *format = 0;
  if (channels != nullptr) *channels = 0;
  return kErrBadSelector;
}

void CPlugInPort::Publish() {
  Notify(this, {1, reinterpret_cast<uintptr_t>(plugIn), static_cast<uintptr_t>(number)});
}

CPlugInInput::CPlugInInput(CPlugIn* plugIn, int32_t number) : CPlugInPort(plugIn, number, false) {}
CPlugInOutput::CPlugInOutput(CPlugIn* plugIn, int32_t number) : CPlugInPort(plugIn, number, true) {}

// Offsets follow one another: sizes 8, 8, 4 give offsets 0, 8, 16 and a length of 20.
int32_t CSmartStructure::RegisterField(int32_t bytes) {
  const int32_t offset = length;
  fields.push_back(bytes);
  length += bytes;
  return offset;
}

CPlugInData::CPlugInData() {
  RegisterObject(this, kKovaObjectCustomData);
}

CPlugInData::~CPlugInData() {
  UnregisterObject(this);
}

// The local block is made on first use, zero-filled to the current Length; a layout with no fields
// raises kErrLegacyDefault.
uint8_t* CPlugInData::LocalBlock() {
  if (Length() == 0) throw CTMXError(kErrLegacyDefault);
  if (localBlock.empty()) localBlock.assign(static_cast<size_t>(Length()), 0);
  return localBlock.data();
}

// The caller keeps offset + size within Length. Both copies are written under the lock, so a
// reader holding it sees matching blocks.
void CPlugInData::Write(int32_t offset, const void* bytes, size_t size) {
  uint8_t* local = LocalBlock();
  std::lock_guard guard(lock);
  std::memcpy(local + offset, bytes, size);
  if (hostBlock != nullptr) std::memcpy(hostBlock + offset, bytes, size);
}

void CPlugInData::SetLong(int32_t offset, int32_t value) {
  Write(offset, &value, sizeof value);
}
void CPlugInData::SetPointer(int32_t offset, const void* value) {
  Write(offset, &value, sizeof value);
}

int32_t CPlugInData::GetLong(int32_t offset) {
  int32_t value;
  std::memcpy(&value, LocalBlock() + offset, sizeof value);
  return value;
}

void* CPlugInData::GetPointer(int32_t offset) {
  void* value;
  std::memcpy(&value, LocalBlock() + offset, sizeof value);
  return value;
}

// The notice carries the address of hostBlock so the host can store its own block there; a new
// block gets the local contents, so values set before publishing reach the host.
void CPlugInData::Publish() {
  uint8_t* before = hostBlock;
  Notify(this, {1, 0, static_cast<uintptr_t>(Length()), reinterpret_cast<uintptr_t>(&hostBlock)});
  if (hostBlock != before && hostBlock != nullptr) {
    std::lock_guard guard(lock);
    std::memcpy(hostBlock, LocalBlock(), static_cast<size_t>(Length()));
  }
}

// Members initialize in declaration order, which fixes the layout: with 8-byte pointers the
// offsets are 0, 8, 16, 24, 28, 32, 36 and the length 40, matching SKovaCustomDataView field by
// field.
S_KOVAP_CustomDataAdmin::S_KOVAP_CustomDataAdmin()
    : process(RegisterField(sizeof(void*))),
      inputTable(RegisterField(sizeof(void*))),
      outputTable(RegisterField(sizeof(void*))),
      inputCount(RegisterField(4)),
      outputCount(RegisterField(4)),
      sideChainPort(RegisterField(4)),
      hostCountFlag(RegisterField(4)) {
  static_assert(sizeof(SKovaCustomDataView) == 3 * sizeof(void*) + 16);
}

CPlugInWorker::CPlugInWorker(CPlugIn* plugIn, KovaRenderCallback callback, const char* name)
    : callback(callback), plugIn(plugIn), name(name) {
  RegisterObject(this, kKovaObjectWorker);
  // The worker joins the plug-in's customData set, whose elements CPlugIn::Publish treats as
  // workers.
  plugIn->customData.Add(this);
}

CPlugInWorker::~CPlugInWorker() {
  plugIn->customData.Remove(this);
  UnregisterObject(this);
}

void CPlugInWorker::Publish() {
  // The 4 is the number of sets appended after it.
  std::vector<uintptr_t> words = {1, reinterpret_cast<uintptr_t>(callback), 4};
  AppendSet(words, customData);
  AppendSet(words, inputs);
  AppendSet(words, outputs);
  AppendSet(words, fourth);
  words.push_back(reinterpret_cast<uintptr_t>(name));
  words.push_back(0);
  Notify(this, words);
}

CPlugIn::CPlugIn(const SPlugInSpecification& specification, CPlugInType* type)
    : specification(specification), type(type) {
  RegisterObject(this, kKovaObjectPlugIn);
}

CPlugIn::~CPlugIn() {
  delete userInterface;
  UnregisterObject(this);
}

void CPlugIn::SetUserInterface(CPlugInUserInterface* ui) {
  // Passing the current interface again is a no-op, so it is not deleted while still in use.
  if (ui == userInterface) return;
  delete userInterface;
  userInterface = ui;
}

CSNPlugInControl* CPlugIn::GetControl(int32_t number) const {
  for (const CSet::Node* node = controls.Head(); node != nullptr; node = node->next) {
    auto* control = static_cast<CSNPlugInControl*>(node->element);
    if (control->Number() == number) return control;
  }
  return nullptr;
}

void CPlugIn::PublishBracket(bool begin) {
  Notify(this, {begin ? uintptr_t{2} : uintptr_t{3}});
}

void CPlugIn::GetLinkSpecification(uintptr_t words[5]) const {
  if (words != nullptr) std::fill_n(words, 5, uintptr_t{0});
}

int32_t CPlugIn::GetProcessRef(int32_t* process) const {
  ClearLong(process);
  return kErrMissingObject;
}

CPlugInPort* CPlugIn::GetDefaultPort(int32_t number, bool output) {
  // Without a type there is nothing to make the default from.
  if (type == nullptr) throw CTMXError(kErrLegacyDefault);
  return type->NewDefaultPort(this, number, output);
}

CSNPlugInControl* CPlugIn::GetDefaultControl(int32_t number) {
  if (type == nullptr) throw CTMXError(kErrLegacyDefault);
  return type->NewDefaultControl(this, number);
}

CPlugInUserInterface* CPlugIn::GetDefaultUserInterface() {
  if (type == nullptr) throw CTMXError(kErrLegacyDefault);
  return type->NewDefaultUserInterface(this);
}

CPlugInPort* CPlugIn::GetInputPort(int32_t number) const {
  for (const CSet::Node* node = inputs.Head(); node != nullptr; node = node->next) {
    auto* port = static_cast<CPlugInPort*>(node->element);
    if (port->Number() == number) return port;
  }
  return nullptr;
}

CPlugInPort* CPlugIn::GetOutputPort(int32_t number) const {
  for (const CSet::Node* node = outputs.Head(); node != nullptr; node = node->next) {
    auto* port = static_cast<CPlugInPort*>(node->element);
    if (port->Number() == number) return port;
  }
  return nullptr;
}

namespace {

int32_t ChangePortCount(CPlugIn& plugIn, bool output, int32_t count) {
  CSet& ports = output ? plugIn.outputs : plugIn.inputs;
  // A negative count or the current count answers 0 and sends no notice.
  if (count < 0 || count == ports.Count()) return 0;
  if (!(output ? plugIn.CanChangeOutputCount() : plugIn.CanChangeInputCount()))
    return output ? kErrFixedOutputs : kErrFixedInputs;
  // Each new port is made with number 0, so its constructor numbers it and adds it to the set,
  // which ends the loop; an allocation failure or null port answers kErrNullOutArgument and leaves
  // the ports already made.
  while (ports.Count() < count) {
    CPlugInPort* made = nullptr;
    try {
      made = output ? plugIn.NewOutputPort(0) : plugIn.NewInputPort(0);
    } catch (const std::bad_alloc&) {
    }
    if (made == nullptr) return kErrNullOutArgument;
  }
  // Ports go from the highest number down; a gap in the numbering stops the removal.
  while (ports.Count() > count) {
    CPlugInPort* last = output ? plugIn.GetOutputPort(ports.Count()) : plugIn.GetInputPort(ports.Count());
    if (last == nullptr) return kErrNullOutArgument;
    delete last;
  }
  // The whole plug-in is described again, and only once the count has changed.
  plugIn.Publish();
  return 0;
}

}  // namespace

int32_t CPlugIn::SetInputCount(int32_t count) {
  return ChangePortCount(*this, false, count);
}

int32_t CPlugIn::SetOutputCount(int32_t count) {
  return ChangePortCount(*this, true, count);
}

void CPlugIn::Publish() {
  PublishBracket(true);
  for (const CSet* ports : {&inputs, &outputs}) {
    for (const CSet::Node* node = ports->Head(); node != nullptr; node = node->next)
      static_cast<CPlugInPort*>(node->element)->Publish();
  }
  for (const CSet::Node* node = customData.Head(); node != nullptr; node = node->next) {
    auto* worker = static_cast<CPlugInWorker*>(node->element);
    worker->Publish();
    for (const CSet::Node* inner = worker->customData.Head(); inner != nullptr; inner = inner->next)
      static_cast<CPlugInData*>(inner->element)->Publish();
  }
  // The plug-in's notice is the specification's five words followed by its input, output and
  // custom-data sets.
  std::vector<uintptr_t> words = {1,
                                  specification.manufacturerId,
                                  specification.productId,
                                  specification.typeId,
                                  specification.groupToken,
                                  specification.instanceId};
  AppendSet(words, inputs);
  AppendSet(words, outputs);
  AppendSet(words, customData);
  Notify(this, words);
  PublishBracket(false);
}

CAdaptorPlugIn::CAdaptorPlugIn(const SPlugInSpecification& specification, CProcess* process,
                               SQemConnection** inputTable, SQemConnection** outputTable, KovaRenderCallback callback)
    : CPlugIn(specification) {
  CProcessType* type = process->GetProcessType();
  Str255 typeName;
  // The name must be settled before the worker is made, since the worker keeps name.c_str() rather
  // than a copy.
  if (type != nullptr && type->GetName(64, typeName.get()) == 0 && typeName.bytes[0] > 0) {
    name = std::string(typeName.view());
  } else {
    name = "<unknown>";
  }
  // Any failure takes apart what was built; an allocation failure becomes kErrOutOfMemory and
  // everything else is raised again unchanged.
  try {
    worker = new CPlugInWorker(this, callback != nullptr ? callback : &StandardRenderCallback, name.c_str());
    data = new S_KOVAP_CustomDataAdmin();
    // The alternate callback replaces the standard one only when the caller gave no callback of
    // its own.
    if (TypeAnswer(type, 38) != 0 && callback == nullptr) worker->callback = &AlternateRenderCallback;

    int32_t inputCount = process->GetNumInputsOrThrow();
    int32_t outputCount = process->GetNumOutputsOrThrow();
    const bool auxStems = TypeAnswer(type, 41) != 0;
    // Each valid stem adds its channel count to both the input and the output count.
    if (auxStems) {
      int32_t stems = 0;
      if (process->GetNumAuxOutputStems(&stems) == 0) {
        for (int32_t i = 0; i < stems; ++i) {
          SQemPlugInStemInfo info{};
          if (process->GetAuxOutputStemInfo(i, &info) != 0 || info.valid == 0) continue;
          const int32_t channels = StemFormatChannels(info.stemFormat);
          inputCount += channels;
          outputCount += channels;
        }
      }
    }
    outputCount = std::clamp(outputCount, 0, kMaxOfflinePorts);
    outputPorts = static_cast<int16_t>(outputCount);
    int32_t sideChain = TypeAnswer(type, 5);
    if (sideChain < 0 || sideChain > kMaxOfflinePorts) sideChain = 0;
    // A side chain takes one port beyond the inputs; with stems and fewer inputs than outputs,
    // inputs are raised to match. For 2 inputs, 4 outputs and side chain 3: 5 input ports and
    // inputCount 4. The port count may reach kMaxOfflinePorts + 1 because of the side chain.
    int32_t inputPortCount = inputCount + (sideChain != 0 ? 1 : 0);
    if (auxStems && inputCount < outputCount) {
      inputPortCount += outputCount - inputCount;
      inputCount = outputCount;
    }
    inputCount = std::clamp(inputCount, 0, kMaxOfflinePorts);
    inputPorts = static_cast<int16_t>(std::clamp(inputPortCount, 0, kMaxOfflinePorts + 1));

    intptr_t quantum = 0;
    // The host's sample count applies only when the engine reports a nonzero quantum and the type
    // answers query 48.
    const bool engineCounts = QemGestalt(kGestaltQuantum, &quantum) == 0 && quantum != 0;
    const int32_t hostCount = engineCounts ? TypeAnswer(type, 48) : 0;

    for (int32_t i = 1; i <= inputPorts; ++i) {
      // The last input port carries the side-chain number: 3 ports with side chain 5 are numbered
      // 1, 2 and 5.
      const int32_t number = (sideChain != 0 && i == inputPorts) ? sideChain : i;
      worker->inputs.Add(NewInputPort(number));
    }
    for (int32_t j = 1; j <= outputPorts; ++j) worker->outputs.Add(NewOutputPort(j));

    // The data is set after joining the worker; before publishing, each value goes only into the
    // local block.
    worker->customData.Add(data);
    data->SetPointer(data->process, process);
    data->SetPointer(data->inputTable, inputTable);
    data->SetPointer(data->outputTable, outputTable);
    data->SetLong(data->inputCount, inputCount);
    // The stored output count is the clamped port count, not the raw one.
    data->SetLong(data->outputCount, outputPorts);
    data->SetLong(data->sideChainPort, sideChain);
    data->SetLong(data->hostCountFlag, hostCount);
  } catch (const std::bad_alloc&) {
    Dismantle();
    throw CTMXError(kErrOutOfMemory);
  } catch (...) {
    Dismantle();
    throw;
  }
}

CAdaptorPlugIn::~CAdaptorPlugIn() {
  Dismantle();
}

// Ports are deleted from the tail, and each destructor removes its port from the plug-in's set, so
// the loops shrink. The worker's sets are emptied before the data and worker are deleted, as they
// still point at those objects; a partial build leaves worker or data null, and deleting null does
// nothing.
void CAdaptorPlugIn::Dismantle() noexcept {
  while (inputs.Count() > 0) delete static_cast<CPlugInPort*>(inputs.Tail()->element);
  while (outputs.Count() > 0) delete static_cast<CPlugInPort*>(outputs.Tail()->element);
  if (worker != nullptr) {
    worker->inputs.Clear();
    worker->outputs.Clear();
    worker->customData.Clear();
  }
  delete data;
  data = nullptr;
  delete worker;
  worker = nullptr;
}

}  // namespace hostlib
