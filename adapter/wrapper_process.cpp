#include "adapter/wrapper_process.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "adapter/control_derivation.h"
#include "adapter/parameter_controls.h"
#include "adapter/state_chunk.h"
#include "hostlib/core/module_state.h"
#include "hostlib/core/process_group_interface.h"
#include "hostlib/process/control_value_mapping.h"
#include "hostlib/views/process_views.h"
#include "platform/kova/tmx.h"
#include "platform/kova/zellext.h"

namespace adapter {

namespace {

constexpr float kDefaultRate = 44100.0f;

float RateOrDefault(std::int32_t rate) {
  return rate == 0 ? kDefaultRate : static_cast<float>(rate);
}

std::unique_ptr<float[]> Samples(std::int32_t count) {
  return std::make_unique<float[]>(static_cast<std::size_t>(count));
}

// The delay line and the offline swallow hold at most this much latency.
std::int32_t UsableLatency(std::int32_t reported) {
  return std::clamp(reported, 0, CWrapperProcess::kDelayLength - 1);
}

}  // namespace

std::int32_t CWrapperProcess::GetMaxQuantum() {
  intptr_t answer = 0;
  if (QemGestalt(kGestaltQuantum, &answer) != 0 || answer == 0) return kDefaultQuantum;
  std::int32_t quantum = kDefaultQuantum;
  if (void* engine = ::dlopen(kTmxLibraryName, RTLD_NOW | RTLD_NOLOAD)) {
    using MaxQuantum = int32_t (*)();
    if (auto* ask = reinterpret_cast<MaxQuantum>(::dlsym(engine, kTmxMaxQuantumExport))) {
      const std::int32_t told = ask();
      if (told >= 1) quantum = told;
    }
    ::dlclose(engine);
  }
  // A quantum beyond the render buffers would overrun them.
  return std::clamp(quantum, 1, kRenderBufferLength);
}

CWrapperProcess::CWrapperProcess(const AdapterEdition& edition, bool offline, const std::filesystem::path& folder)
    : offline(offline) {
  shim = std::make_unique<CPluginWrapper>(edition.productId);
  shim->SetCallback(&callback, offline);
  shim->SetLibraryFolder(folder);
  shim->LoadPlugin(edition.pluginFileName);
  channelCount = shim->GetNumChannels();

  shim->SetSampleRate(RateOrDefault(GetSampleRate()));
  quantum = GetMaxQuantum();
  shim->SetBlockSize(quantum);
  shim->Resume();
  resumed = 1;

  const std::int32_t parameters = shim->GetNumParams();
  AddControl(BuildMasterBypassControl().release());
  SetMasterBypassControl(kMasterBypassControl);
  for (std::int32_t parameter = 0; parameter < parameters; ++parameter)
    AddControl(BuildParameterControl(*shim, parameter).release());

  left = Samples(kRenderBufferLength);
  right = Samples(kRenderBufferLength);
  keyBuffer = Samples(kRenderBufferLength);
  delayLeft = Samples(kDelayLength);
  delayRight = Samples(kDelayLength);
  latency.store(UsableLatency(shim->GetInitialDelay()));
  controlsBuilt.store(true);
  stateBytesAnswered = shim->GetStateSize();
  AddChunk(kStateChunkId, std::string(kStateChunkName), stateBytesAnswered);
}

void HostRestoreRequests::asked(std::int32_t index, std::int32_t value) {
  const std::lock_guard guard(lock);
  std::vector<std::int32_t>& asks = values[index];
  if (asks.size() == kKeptPerControl) asks.erase(asks.begin());
  asks.push_back(value);
}

bool HostRestoreRequests::answered(std::int32_t index, std::int32_t value) {
  const std::lock_guard guard(lock);
  const auto control = values.find(index);
  if (control == values.end()) return false;
  std::vector<std::int32_t>& asks = control->second;
  const auto found = std::find(asks.begin(), asks.end(), value);
  if (found == asks.end()) return false;
  asks.erase(asks.begin(), found + 1);
  if (asks.empty()) values.erase(control);
  return true;
}

CWrapperProcess::~CWrapperProcess() {
  // Nothing a render uses may go while one runs: the engine's and the host's renders end first.
  StopRendering();
  while (processing.load()) std::this_thread::yield();
  shim.reset();
}

void CWrapperProcess::PreInit() {
  // The plug-in draws its own editor: the library's generic views stay off in the whole module.
  hostlib::SetViewsSuppressed(true);
  int16_t count = 0;
  GetNumInputs(&count);
  GetNumOutputs(&count);
  SideChainDisconnected();
}

CWrapperProcess::Ports CWrapperProcess::ConnectedPorts() const {
  Ports ports;
  ports.in0 = GetInputConnection(0);
  ports.in1 = GetInputConnection(1) != nullptr ? GetInputConnection(1) : ports.in0;
  const int32_t sideChain = GetSideChainInputIndex();
  if (sideChain != -42) ports.key = GetInputConnection(sideChain);
  ports.out0 = GetOutputConnection(0);
  ports.out1 = GetOutputConnection(1) != nullptr ? GetOutputConnection(1) : ports.out0;
  return ports;
}

void CWrapperProcess::SetCounts(const Ports& ports, std::int32_t rendered) const {
  // The inputs are used up, the outputs hold what was rendered.
  for (hostlib::SQemConnection* input : {ports.in0, GetInputConnection(1), ports.key})
    if (input != nullptr) input->sampleCount = 0;
  for (hostlib::SQemConnection* output : {ports.out0, ports.out1})
    if (output != nullptr) output->sampleCount = rendered;
}

void CWrapperProcess::ControlValueChanged(int32_t index) {
  if (index < controlOfParameter(0) || !IsValidControlIndex(index)) return;
  const std::int32_t control = ControlAt(index)->GetHostValue();
  const std::int32_t parameter = parameterOfControl(index);
  // A control that already stands for the plug-in's value tells the plug-in nothing: so the controls
  // follow the plug-in (its own moves, a program, a restored state) without writing back. A write
  // would move a value between two control steps onto one, and a plug-in that keeps some
  // parameters equal in every program would copy them from the current program into all.
  if (control == hostlib::ValueToControl(shim->GetParameter(parameter), 0.0, 1.0)) return;
  shim->SetParameter(parameter, static_cast<float>(hostlib::ControlToValue(control, 0.0, 1.0)));
}

void CWrapperProcess::Callback::Idle() {
  if (hostlib::CProcessGroupInterface* group = hostlib::ModuleGroup()) group->YieldLock();
}

void CWrapperProcess::Callback::Automate(std::int32_t index, float value) {
  // During construction the plug-in may report what the probing does; nobody listens yet.
  if (!process.controlsBuilt.load() || index < 0 || index >= process.shim->GetNumParams()) return;
  process.SetControlValueFromHost(controlOfParameter(index), hostlib::ValueToControl(value, 0.0, 1.0));
}

void CWrapperProcess::Callback::UpdateDisplay() {
  if (!process.controlsBuilt.load()) return;
  const std::int32_t parameters = process.shim->GetNumParams();
  for (std::int32_t index = 0; index < parameters; ++index)
    process.SetControlValueFromHost(controlOfParameter(index),
                                    hostlib::ValueToControl(process.shim->GetParameter(index), 0.0, 1.0));
}

int32_t CWrapperProcess::SetSampleRate(int32_t rate) {
  CEffectProcessOL::SetSampleRate(rate);
  // The engine may be rendering this instance on its own thread.
  shim->ChangeSampleRate(RateOrDefault(rate));
  // A plug-in may report another latency at another rate; the bypass and the swallow follow it.
  const std::int32_t now = UsableLatency(shim->GetInitialDelay());
  if (latency.exchange(now) != now) LatencyChanged();
  return 0;
}

int32_t CWrapperProcess::GetLatency(int32_t* samples) {
  if (samples == nullptr) return 0;
  *samples = shim ? shim->GetInitialDelay() : 0;
  return shim ? 0 : 1;
}

// The size of the state at the request rather than at construction: a state restored while the
// plug-in is missing is handed back whole, whatever its size.
int32_t CWrapperProcess::GetChunkSize(uint32_t chunkId, int32_t* size) {
  if (chunkId != kStateChunkId) return CEffectProcessOL::GetChunkSize(chunkId, size);
  // Kept for the chunk requests into the room made for it: the state of their moment may no longer
  // fill that room (the editor runs on while the host saves, and an edit may end the keeping of a
  // restored payload), and the save would go without a state.
  std::vector<std::uint8_t> payload(static_cast<std::size_t>(std::max(shim->GetStateSize(), 0)));
  payload.resize(shim->GetState(payload));
  stateBytesAnswered = static_cast<std::int32_t>(payload.size());
  stateAnswered = std::move(payload);
  if (size != nullptr) *size = stateBytesAnswered + static_cast<int32_t>(kQemChunkHeaderSize);
  return 0;
}

int32_t CWrapperProcess::GetChunk(uint32_t chunkId, SQemPlugInChunk* chunk) {
  if (chunkId != kStateChunkId) return CEffectProcessOL::GetChunk(chunkId, chunk);
  if (chunk == nullptr) return 0;
  auto* payload = reinterpret_cast<std::uint8_t*>(chunk) + kQemChunkHeaderSize;
  // The host has the room the last size request answered. The state of this moment goes out when it
  // fills that room exactly, so that an edit made since is in this save; otherwise the payload that
  // size request answered for, and the edit reaches the next save. Never a size field that is not
  // the chunk's length.
  const auto room = static_cast<std::size_t>(std::max(stateBytesAnswered, 0));
  if (shim->GetState({payload, room}) != room) {
    if (!stateAnswered) return hostlib::kErrWrongChunk;
    std::copy(stateAnswered->begin(), stateAnswered->end(), payload);
  }
  chunk->totalSize = static_cast<uint32_t>(room + kQemChunkHeaderSize);
  return 0;
}

CWrapperProcess::HostRestore::HostRestore(CWrapperProcess& process) noexcept : process(process) {
  process.restoringThread.store(std::this_thread::get_id());
}

CWrapperProcess::HostRestore::~HostRestore() {
  process.restoringThread.store(std::thread::id());
}

int32_t CWrapperProcess::SetControlValueFromHost(int32_t index, int32_t value) {
  // Only the restoring call's own requests: the plug-in may report a move of the user's meanwhile.
  if (restoringThread.load() == std::this_thread::get_id()) restoreRequests.asked(index, value);
  return CEffectProcessOL::SetControlValueFromHost(index, value);
}

int32_t CWrapperProcess::SetControlValue(int32_t index, int32_t value) {
  if (!restoreRequests.answered(index, value)) return CEffectProcessOL::SetControlValue(index, value);
  // What a restore writes into the plug-in is the host's, not the user's edit: a state kept from the
  // same project stands. A change of the user's from before stays one.
  shim->HostRestoreBegins();
  const int32_t result = CEffectProcessOL::SetControlValue(index, value);
  shim->HostRestoreEnded();
  return result;
}

int32_t CWrapperProcess::SetChunk(uint32_t chunkId, SQemPlugInChunk* chunk) {
  // The control values a restore asks the host to set (those of the controls chunk, and those that
  // follow a restored state) are the host's, whenever the host sets them.
  const HostRestore restoring(*this);
  if (chunkId != kStateChunkId) return CEffectProcessOL::SetChunk(chunkId, chunk);
  if (chunk == nullptr) return 0;
  const auto* payload = reinterpret_cast<const std::uint8_t*>(chunk) + kQemChunkHeaderSize;
  // A size field short of the header leaves no payload: the chunk is as damaged as one with
  // nothing after its header, and is judged as that.
  const std::size_t payloadBytes = chunk->totalSize > kQemChunkHeaderSize ? chunk->totalSize - kQemChunkHeaderSize : 0;
  // The shim keeps a refused payload for the next save while the instance holds nothing of the
  // user's; the host learns that it was not applied.
  if (!shim->SetState({payload, payloadBytes})) return hostlib::kErrWrongChunk;
  // A restored bank moves the controls through the plug-in's display refresh; per-parameter values
  // reach the plug-in as plain parameter writes, which it does not report. The controls, and with
  // them the controls chunk, follow whichever form came.
  callback.UpdateDisplay();
  return 0;
}

int32_t CWrapperProcess::SetViewPort(OpaqueGrafPtr port) {
  CEffectProcessOL::SetViewPort(port);
  if (port != nullptr) {
    shim->OpenEditor(ZxGetNativeWindow(port));
  } else {
    shim->CloseEditor();
  }
  return 0;
}

int32_t CWrapperProcess::GetViewRect(Rect* rect) {
  if (rect == nullptr) return 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  shim->GetEditorSize(&width, &height);
  *rect = Rect{.top = 0,
               .left = 0,
               .bottom = static_cast<int16_t>(std::clamp(height, 0, INT16_MAX)),
               .right = static_cast<int16_t>(std::clamp(width, 0, INT16_MAX))};
  return 0;
}

int32_t CWrapperProcess::DrawView(Rect*) {
  shim->RedrawEditor();
  return 0;
}

int32_t CWrapperProcess::ViewMouseDown(EventRecord* event) {
  constexpr uint16_t kMouseDown = 1;
  if (event != nullptr && event->what == kMouseDown) shim->EditorMouseDown(event->where.h, event->where.v);
  return 0;
}

void CWrapperProcess::Idle() {
  CEffectProcessOL::Idle();
  shim->EditorIdle();
}

int32_t CWrapperProcess::DoIdleEvent(EventRecord* event) {
  CEffectProcessOL::DoIdleEvent(event);
  if (!(offline && pageTableValue != 0)) shim->EditorIdle();
  return 0;
}

CWrapperKOVAProcess::CWrapperKOVAProcess(const AdapterEdition& edition, const std::filesystem::path& folder)
    : CWrapperProcess(edition, false, folder) {
  AlignDelay();
}

void CWrapperKOVAProcess::AlignDelay() noexcept {
  // The read position trails the write position by exactly the latency; 16-bit positions wrap at
  // the delay line's length.
  readIndex = static_cast<std::uint16_t>(writeIndex - latency.load());
}

int32_t CWrapperKOVAProcess::Render(uint8_t bypass) {
  MarkProcessing(true);
  if (latencyChanged.exchange(false)) AlignDelay();
  const Ports ports = ConnectedPorts();
  const std::int32_t n = ports.in0 != nullptr ? std::clamp(ports.in0->sampleCount, 0, kRenderBufferLength) : 0;
  float* channels[] = {left.get(), right.get(), keyBuffer.get(), keyBuffer.get()};
  const float* in0 = ports.in0 != nullptr ? ports.in0->buffer : nullptr;
  const float* in1 = ports.in1 != nullptr ? ports.in1->buffer : nullptr;
  const float* key = ports.key != nullptr ? ports.key->buffer : nullptr;
  float* out0 = ports.out0 != nullptr ? ports.out0->buffer : nullptr;
  float* out1 = ports.out1 != nullptr ? ports.out1->buffer : nullptr;
  std::int32_t j = 0;
  std::int32_t written = 0;
  for (std::int32_t s = 0; s < n; ++s) {
    const float l = in0 != nullptr ? in0[s] : 0.0f;
    const float r = in1 != nullptr ? in1[s] : 0.0f;
    left[static_cast<std::size_t>(j)] = l;
    right[static_cast<std::size_t>(j)] = r;
    keyBuffer[static_cast<std::size_t>(j)] = key != nullptr ? key[s] : 0.0f;
    delayLeft[writeIndex] = l;
    delayRight[writeIndex] = r;
    ++j;
    if (j == quantum || s == n - 1) {
      shim->Process(channels, j);
      if (!bypass) {
        // One output: the right channel overwrites the left in the same buffer.
        if (out0 != nullptr) std::copy_n(left.get(), j, out0 + written);
        if (out1 != nullptr) std::copy_n(right.get(), j, out1 + written);
        written += j;
      }
      j = 0;
    }
    if (bypass) {
      if (out0 != nullptr) out0[s] = delayLeft[readIndex];
      if (out1 != nullptr) out1[s] = delayRight[readIndex];
    }
    ++readIndex;
    ++writeIndex;
  }
  SetCounts(ports, n);
  MarkProcessing(false);
  return n;
}

int32_t CWrapperKOVAProcess::RenderBypass() {
  MarkProcessing(true);
  const Ports ports = ConnectedPorts();
  const std::int32_t n = ports.in0 != nullptr ? std::clamp(ports.in0->sampleCount, 0, kRenderBufferLength) : 0;
  for (std::int32_t s = 0; s < n; ++s) {
    delayLeft[writeIndex] = ports.in0->buffer[s];
    delayRight[writeIndex] = ports.in1->buffer[s];
    if (ports.out0 != nullptr) ports.out0->buffer[s] = delayLeft[readIndex];
    if (ports.out1 != nullptr) ports.out1->buffer[s] = delayRight[readIndex];
    ++readIndex;
    ++writeIndex;
  }
  SetCounts(ports, n);
  MarkProcessing(false);
  return n;
}

CWrapperOLPProcess::CWrapperOLPProcess(const AdapterEdition& edition, const std::filesystem::path& folder)
    : CWrapperProcess(edition, true, folder) {
  offset = 0;
  latencyLeft = latency.load();
  latencyPending = latencyLeft >= 1;
}

int32_t CWrapperOLPProcess::ResetOfflinePass() {
  offset = 0;
  latencyLeft = latency.load();
  latencyPending = latencyLeft > 0;
  return CEffectProcessOL::ResetOfflinePass();
}

std::int32_t CWrapperOLPProcess::InputPosition(int16_t port, std::int32_t position) const {
  return GetInputConnection(port - 1) != nullptr ? position + offset : position;
}

int32_t CWrapperOLPProcess::GetInputPosition(int16_t port, int32_t position, int32_t* out) {
  if (out != nullptr) *out = InputPosition(port, position);
  return 0;
}

int32_t CWrapperOLPProcess::RenderBypass() {
  const Ports ports = ConnectedPorts();
  const std::int32_t n = ports.in0 != nullptr ? std::max(ports.in0->sampleCount, 0) : 0;
  for (std::int32_t s = 0; s < n; ++s) {
    if (ports.out0 != nullptr) ports.out0->buffer[s] = ports.in0->buffer[s];
    if (ports.out1 != nullptr) ports.out1->buffer[s] = ports.in1->buffer[s];
  }
  SetCounts(ports, n);
  return n;
}

int32_t CWrapperOLPProcess::Render(uint8_t bypass) {
  MarkProcessing(true);
  if (!shim->IsLoaded() || bypass) {
    const int32_t n = RenderBypass();
    MarkProcessing(false);
    return n;
  }
  const Ports ports = ConnectedPorts();
  const std::int32_t available = ports.in0 != nullptr ? std::clamp(ports.in0->sampleCount, 0, kRenderBufferLength) : 0;
  // While the latency is swallowed only that much input is taken, over as many blocks as the host
  // makes it.
  const std::int32_t m = latencyPending ? std::min(available, latencyLeft) : available;
  const float* key = ports.key != nullptr ? ports.key->buffer : nullptr;
  for (std::int32_t s = 0; s < m; ++s) {
    left[static_cast<std::size_t>(s)] = ports.in0->buffer[s];
    right[static_cast<std::size_t>(s)] = ports.in1->buffer[s];
    keyBuffer[static_cast<std::size_t>(s)] = key != nullptr ? key[s] : 0.0f;
  }
  // The plug-in was told its block size: larger blocks go in pieces of it.
  const std::int32_t piece = std::max(shim->GetBlockSize(), 1);
  for (std::int32_t done = 0; done < m; done += piece) {
    const std::int32_t count = std::min(piece, m - done);
    float* channels[] = {left.get() + done, right.get() + done, keyBuffer.get() + done, keyBuffer.get() + done};
    shim->Process(channels, count);
  }
  std::int32_t answer = m;
  if (latencyPending) {
    latencyLeft -= m;
    offset += m;
    if (latencyLeft <= 0) latencyPending = false;
    answer = 0;
  } else {
    if (ports.out0 != nullptr) std::copy_n(left.get(), m, ports.out0->buffer);
    if (ports.out1 != nullptr) std::copy_n(right.get(), m, ports.out1->buffer);
  }
  SetCounts(ports, answer);
  MarkProcessing(false);
  return answer;
}

}  // namespace adapter
