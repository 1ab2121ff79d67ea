#include "adapter/plugin_wrapper.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include "adapter/editor_window.h"
#include "adapter/host_answers.h"
#include "adapter/state_chunk.h"
#include "platform/vsthost/plugin_library.h"

namespace adapter {

namespace {

// Every text request gets this much room whatever the interface's nominal limit, and is terminated
// by us afterwards: a plug-in that writes past its limit stays inside the buffer.
constexpr std::size_t kTextRoom = 256;
constexpr std::size_t kMaxTextLength = kHostTextBytes - 1;

constexpr float kDefaultSampleRate = 44100.0f;
// Any rate the host runs at reaches the plug-in, which clamps it to what it supports as it does in
// any host: a rate replaced by a default here would put every filter and time constant off without
// a word. Only what is no rate at all (and what the integer rate cannot hold) takes the default.
constexpr float kLowestSampleRate = 1.0f;
constexpr float kHighestSampleRate = 2147483520.0f;  // the largest float below 2^31
constexpr std::array<const char*, 2> kEntryNames{"main", "Main"};
// What a chunk's 32-bit signed size can carry after its 56-byte header.
constexpr std::size_t kLargestKeptState = INT32_MAX - 56;

std::mutex& sinkLock() {
  static std::mutex lock;
  return lock;
}
LoadFailureSink& loadFailureSink() {
  static LoadFailureSink sink;
  return sink;
}

// A plug-in's entry and effOpen call back before the record carries the shim's address; the answer
// to the current-ID request must still name the loading adapter.
thread_local std::uint32_t loadingProductId = 0;

class LoadingProduct {
 public:
  explicit LoadingProduct(std::uint32_t id) noexcept : previous(std::exchange(loadingProductId, id)) {}
  ~LoadingProduct() { loadingProductId = previous; }
  LoadingProduct(const LoadingProduct&) = delete;
  LoadingProduct& operator=(const LoadingProduct&) = delete;

 private:
  std::uint32_t previous;
};

CPluginWrapper* shimOf(const AEffect* effect) noexcept {
  return effect != nullptr ? reinterpret_cast<CPluginWrapper*>(effect->resvd1) : nullptr;
}

// Writes text and its terminator into a host-string buffer of the interface.
void answerText(void* ptr, std::string_view text) {
  if (ptr == nullptr) return;
  std::memcpy(ptr, text.data(), text.size());
  static_cast<char*>(ptr)[text.size()] = '\0';
}

}  // namespace

void SetLoadFailureSink(LoadFailureSink sink) {
  const std::lock_guard lock(sinkLock());
  loadFailureSink() = std::move(sink);
}

std::filesystem::path FolderOfModuleFile(const char* fileName) {
  if (fileName == nullptr || *fileName == 0) return {};
  std::error_code error;
  const std::filesystem::path module = std::filesystem::absolute(fileName, error);
  // A program started as "./name" is named so by the loader.
  return error ? std::filesystem::path() : module.lexically_normal().parent_path();
}

std::filesystem::path ModuleFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&ModuleFolder), &info) == 0) return {};
  return FolderOfModuleFile(info.dli_fname);
}

CPluginWrapper::CPluginWrapper(std::uint32_t productId) : productId(productId), libraryFolder(ModuleFolder()) {
  for (int list = 0; list < 2; ++list) {
    eventLists[list] = std::make_unique<EventList>();
    eventRecords[list] = std::make_unique<VstMidiEvent[]>(kMidiCapacity);
    eventLists[list]->numEvents = 0;
    eventLists[list]->reserved = 0;
    for (std::size_t i = 0; i < kMidiCapacity; ++i)
      eventLists[list]->events[i] = reinterpret_cast<VstEvent*>(&eventRecords[list][i]);
  }
  sending = eventLists[0].get();
  filling = eventLists[1].get();
  timeInfo.sampleRate = kDefaultSampleRate;
  timeInfo.tempo = 120.0;
  timeInfo.timeSigNumerator = 4;
  timeInfo.timeSigDenominator = 4;
  timeInfo.flags = kVstTempoValid | kVstPpqPosValid;
}

CPluginWrapper::~CPluginWrapper() {
  CloseEditor();
  UnloadPlugin();
}

void CPluginWrapper::SetCallback(CPluginWrapperCallback* newCallback, bool offline) {
  callback = newCallback;
  offlineOwner = offline;
}

void CPluginWrapper::ReportLoadFailure(std::string_view reason) const {
  const std::lock_guard lock(sinkLock());
  if (loadFailureSink()) {
    loadFailureSink()(kLoadFailedMessage, reason);
    return;
  }
  std::cerr << kLoadFailedMessage << " (" << reason << ")\n";
}

bool CPluginWrapper::LoadPlugin(std::string_view fileName) {
  UnloadPlugin();
  // A bare file name in the adapter's folder: the library search path must never decide which
  // code runs inside the host.
  const std::filesystem::path name = std::filesystem::path(fileName).filename();
  if (name.empty() || libraryFolder.empty()) {
    ReportLoadFailure("no library name or no module folder");
    return false;
  }
  const std::filesystem::path path = libraryFolder / name;
  std::string error;
  std::unique_ptr<vsthost::PluginLibrary> opened = vsthost::PluginLibrary::open(path, error);
  if (!opened) {
    ReportLoadFailure(error);
    return false;
  }
  PluginEntry entry = nullptr;
  for (const char* entryName : kEntryNames)
    if (void* found = opened->symbol(entryName)) {
      entry = reinterpret_cast<PluginEntry>(found);
      break;
    }
  if (entry == nullptr) {
    ReportLoadFailure(path.string() + " exports neither \"main\" nor \"Main\"");
    return false;
  }
  library = std::move(opened);
  if (!StartEntry(entry)) {
    // The library stays open while a record it returned may still be referenced; a refused one
    // never is, so it can go.
    if (!entryCalled) library.reset();
    return false;
  }
  return true;
}

bool CPluginWrapper::AttachEntry(PluginEntry entry) {
  UnloadPlugin();
  if (entry == nullptr) {
    ReportLoadFailure("no entry function");
    return false;
  }
  return StartEntry(entry);
}

bool CPluginWrapper::StartEntry(PluginEntry entry) {
  AEffect* effect = nullptr;
  {
    const LoadingProduct loading(productId);
    effect = entry(&CPluginWrapper::HostCallback);
  }
  if (effect == nullptr) {
    ReportLoadFailure("the plug-in's entry returned no plug-in");
    return false;
  }
  entryCalled = true;
  // A record without a dispatcher or with another magic is not a VST 2 plug-in; nothing of it is
  // used, not even to close it.
  if (effect->dispatcher == nullptr) return false;
  effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
  if (effect->magic != kEffectMagic) return false;

  record = effect;
  dispatcher = effect->dispatcher;
  processReplacing = effect->processReplacing;
  setParameter = effect->setParameter;
  getParameter = effect->getParameter;
  {
    const LoadingProduct loading(productId);
    Dispatcher(effOpen);
    Dispatcher(effSetSampleRate, 0, 0, nullptr, kDefaultSampleRate);
  }
  inputCount = record->numInputs;
  outputCount = record->numOutputs;
  const std::int32_t parameters = std::max(record->numParams, 0);
  detached = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(parameters));
  channelCount = std::max({inputCount, outputCount, 2});
  AllocChannelBuffers();
  accepting.store(true);
  // What the plug-in was created with is no change of the user's.
  hostState = PluginState();
  userChanged = false;
  return true;
}

void CPluginWrapper::WaitUntilNotProcessing() const noexcept {
  while (processing.load()) std::this_thread::yield();
}

CPluginWrapper::RenderExclusion::RenderExclusion(CPluginWrapper& shim) noexcept : shim(shim) {
  // Raised before waiting: a render that began earlier is waited for, one that begins later sees it.
  shim.stateBusy.fetch_add(1);
  shim.WaitUntilNotProcessing();
}

CPluginWrapper::RenderExclusion::~RenderExclusion() {
  shim.stateBusy.fetch_sub(1);
}

void CPluginWrapper::UnloadPlugin() {
  CloseEditor();
  if (record != nullptr) {
    // Whoever renders from now on sees no plug-in; whoever renders now is waited for.
    accepting.store(false);
    WaitUntilNotProcessing();
    Dispatcher(effClose);
  }
  record = nullptr;
  dispatcher = nullptr;
  processReplacing = nullptr;
  setParameter = nullptr;
  getParameter = nullptr;
  detached.reset();
  library.reset();
}

VstIntPtr CPluginWrapper::Dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  return dispatcher != nullptr ? dispatcher(record, opcode, index, value, ptr, opt) : 0;
}

bool CPluginWrapper::ValidIndex(std::int32_t index) const noexcept {
  return record != nullptr && index >= 0 && index < record->numParams;
}

bool CPluginWrapper::IsDetached(std::int32_t index) const noexcept {
  return ValidIndex(index) && detached[static_cast<std::size_t>(index)].load();
}

void CPluginWrapper::SetSampleRate(float rate) {
  if (!(rate >= kLowestSampleRate && rate <= kHighestSampleRate)) rate = kDefaultSampleRate;
  timeInfo.sampleRate = rate;
  sampleRate = static_cast<std::int32_t>(rate);
  if (record != nullptr) Dispatcher(effSetSampleRate, 0, 0, nullptr, rate);
}

void CPluginWrapper::ChangeSampleRate(float rate) {
  // A VST host never processes between a plug-in's suspend and its resume; the audio thread's
  // blocks pass through untouched meanwhile.
  const RenderExclusion exclusion(*this);
  Suspend();
  SetSampleRate(rate);
  Resume();
}

void CPluginWrapper::SetBlockSize(std::int32_t size) {
  blockSize = std::clamp(size, 1, kMaxBlockSize);
  if (record != nullptr) Dispatcher(effSetBlockSize, blockSize, blockSize);
  AllocChannelBuffers();
}

void CPluginWrapper::AllocChannelBuffers() {
  channelBuffers = std::make_unique<std::unique_ptr<float[]>[]>(static_cast<std::size_t>(channelCount));
  for (std::int32_t channel = 0; channel < channelCount; ++channel)
    channelBuffers[static_cast<std::size_t>(channel)] = std::make_unique<float[]>(static_cast<std::size_t>(blockSize));
}

std::int32_t CPluginWrapper::GetNumParams() const {
  return record != nullptr ? std::max(record->numParams, 0) : 0;
}

float CPluginWrapper::GetParameter(std::int32_t index) {
  return ValidIndex(index) && getParameter != nullptr ? getParameter(record, index) : 0.0f;
}

std::string CPluginWrapper::AskText(VstInt32 opcode, std::int32_t index) {
  if (!ValidIndex(index)) return {};
  std::array<char, kTextRoom> text{};
  Dispatcher(opcode, index, 0, text.data());
  text.back() = '\0';
  std::string answer(text.data());
  if (answer.size() > kMaxTextLength) answer.resize(kMaxTextLength);
  return answer;
}

std::string CPluginWrapper::GetParameterDisplay(std::int32_t index) {
  return AskText(effGetParamDisplay, index);
}

std::string CPluginWrapper::GetParameterName(std::int32_t index) {
  return AskText(effGetParamName, index);
}

std::string CPluginWrapper::GetParameterLabel(std::int32_t index) {
  return AskText(effGetParamLabel, index);
}

void CPluginWrapper::SetParameter(std::int32_t index, float value) {
  if (!ValidIndex(index) || setParameter == nullptr || detached[static_cast<std::size_t>(index)].load()) return;
  if (static_cast<double>(value) == static_cast<double>(GetParameter(index))) return;
  setParameter(record, index, value);
}

std::int32_t CPluginWrapper::GetInitialDelay() const {
  return record != nullptr ? record->initialDelay : 0;
}

bool CPluginWrapper::IsSynth() const noexcept {
  return record != nullptr && (record->flags & effFlagsIsSynth) != 0;
}

void CPluginWrapper::Resume() {
  if (record != nullptr) Dispatcher(effMainsChanged, 1, 1);
}

void CPluginWrapper::Suspend() {
  if (record != nullptr) Dispatcher(effMainsChanged, 0, 0);
}

void CPluginWrapper::QueueMidiEvent(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3,
                                    std::int32_t deltaFrames) {
  while (eventLock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  if (filling->numEvents < static_cast<VstInt32>(kMidiCapacity)) {
    auto* event = reinterpret_cast<VstMidiEvent*>(filling->events[filling->numEvents]);
    *event = VstMidiEvent{};
    event->type = kVstMidiType;
    event->byteSize = sizeof(VstMidiEvent);
    event->deltaFrames = deltaFrames;
    event->midiData[0] = static_cast<char>(b0);
    event->midiData[1] = static_cast<char>(b1);
    event->midiData[2] = static_cast<char>(b2);
    event->midiData[3] = static_cast<char>(b3);
    ++filling->numEvents;
  }
  eventLock.clear(std::memory_order_release);
}

void CPluginWrapper::SendPendingEvents() noexcept {
  // The audio thread holds the lock only for the swap; an append never waits long.
  while (eventLock.test_and_set(std::memory_order_acquire)) {
  }
  std::swap(sending, filling);
  eventLock.clear(std::memory_order_release);
  if (sending->numEvents != 0) Dispatcher(effProcessEvents, 0, 0, sending);
}

void CPluginWrapper::ClearSentEvents() noexcept {
  sending->numEvents = 0;
}

void CPluginWrapper::Process(float** channels, std::int32_t count) noexcept {
  processing.store(true);
  // Checked after the flag is up: a state restore or an unload that raised its own flag first is
  // seen here, and one that raises it later waits for this call to end.
  if (accepting.load() && stateBusy.load() == 0 && processReplacing != nullptr && count > 0) {
    SendPendingEvents();
    processReplacing(record, channels, channels, count);
    ClearSentEvents();
    timeInfo.flags &= ~kVstTransportChanged;
  }
  processing.store(false);
}

std::int32_t CPluginWrapper::GetStateSize() {
  ForgetKeptStateOnceTheUserChangedThePlugin();
  if (keptState) return static_cast<std::int32_t>(keptState->size());
  if (record == nullptr) return static_cast<std::int32_t>(kEmptyPayloadBytes);
  return PluginStateSize();
}

std::int32_t CPluginWrapper::PluginStateSize() {
  if ((record->flags & effFlagsProgramChunks) != 0) {
    void* data = nullptr;
    const VstIntPtr length = Dispatcher(effGetChunk, 0, 0, &data);
    const VstIntPtr bank = data != nullptr && length > 0 ? length : 0;
    return static_cast<std::int32_t>(std::min<VstIntPtr>(chunkFormSize(static_cast<std::size_t>(bank)), INT32_MAX));
  }
  const std::optional<std::size_t> size = parameterFormSize(GetNumParams(), std::max(record->numPrograms, 0));
  return size ? static_cast<std::int32_t>(*size) : static_cast<std::int32_t>(kEmptyPayloadBytes);
}

namespace {

// Reads every program from the plug-in for the per-parameter form.
class PluginPrograms final : public ParameterFormSource {
 public:
  explicit PluginPrograms(CPluginWrapper& shim) : shim(shim) {}
  void program(std::int32_t index, std::span<char, kProgramNameBytes> name, std::span<float> values) override {
    shim.Dispatcher(effSetProgram, 0, index);
    // The name field is larger than the interface's limit; the last byte stays a terminator.
    std::array<char, kTextRoom> text{};
    shim.Dispatcher(effGetProgramName, 0, 0, text.data());
    std::copy_n(text.begin(), kProgramNameBytes - 1, name.begin());
    for (std::size_t parameter = 0; parameter < values.size(); ++parameter)
      values[parameter] = shim.GetParameter(static_cast<std::int32_t>(parameter));
  }

 private:
  CPluginWrapper& shim;
};

}  // namespace

std::size_t CPluginWrapper::GetState(std::span<std::uint8_t> out) {
  ForgetKeptStateOnceTheUserChangedThePlugin();
  if (keptState || record == nullptr) {
    const std::span<const std::uint8_t> kept =
        keptState ? std::span<const std::uint8_t>(*keptState) : std::span<const std::uint8_t>();
    const std::size_t size = keptState ? kept.size() : kEmptyPayloadBytes;
    if (out.size() < size) return 0;
    std::fill_n(out.begin(), size, std::uint8_t{0});
    std::copy(kept.begin(), kept.end(), out.begin());
    return size;
  }
  return GetPluginState(out);
}

std::size_t CPluginWrapper::GetPluginState(std::span<std::uint8_t> out) {
  const auto remembered = static_cast<std::int32_t>(Dispatcher(effGetProgram));
  currentProgram.store(remembered);
  if ((record->flags & effFlagsProgramChunks) != 0) {
    void* data = nullptr;
    const VstIntPtr length = Dispatcher(effGetChunk, 0, 0, &data);
    std::span<const std::uint8_t> bank;
    if (data != nullptr && length > 0)
      bank = {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length)};
    return writeChunkForm(bank, out);
  }
  const RenderExclusion exclusion(*this);
  PluginPrograms programs(*this);
  const std::int32_t programCount = std::max(record->numPrograms, 0);
  const std::size_t written = writeParameterForm(GetNumParams(), programCount, remembered, programs, out);
  // The sweep selected each program in turn. A plug-in without programs was never switched, and is
  // asked for none it does not have.
  if (programCount > 0) Dispatcher(effSetProgram, 0, remembered);
  return written;
}

std::vector<std::uint8_t> CPluginWrapper::PluginState() {
  std::vector<std::uint8_t> state(static_cast<std::size_t>(std::max(PluginStateSize(), 0)));
  state.resize(GetPluginState(state));
  return state;
}

bool CPluginWrapper::UserChangedPlugin() {
  // The plug-in is asked rather than told: its editor may change it without a word to the host (a
  // typed value is no automation), and a change undone before anyone looked is no change.
  if (record != nullptr && !userChanged && PluginState() != hostState) userChanged = true;
  return record != nullptr && userChanged;
}

void CPluginWrapper::ForgetKeptStateOnceTheUserChangedThePlugin() {
  if (keptState && UserChangedPlugin()) keptState.reset();
}

void CPluginWrapper::HostRestoreBegins() {
  // A change of the user's from before the restore stays one: the restore may write only some of
  // the plug-in's state, and the rest is still the user's.
  if (UserChangedPlugin()) keptState.reset();
}

void CPluginWrapper::HostRestoreEnded() {
  if (record != nullptr && !userChanged) hostState = PluginState();
}

bool CPluginWrapper::SetState(std::span<const std::uint8_t> data) {
  if (record == nullptr) {
    // No plug-in to judge it: kept as it came and handed back when the project is saved, so that
    // the user's settings outlive a missing library. A payload too large to be handed back in a
    // chunk is not ours to keep.
    if (data.size() > kLargestKeptState) return false;
    keptState.emplace(data.begin(), data.end());
    return true;
  }
  switch (ApplyState(data)) {
    case Applied::Replaced:
      keptState.reset();
      hostState = PluginState();
      userChanged = false;
      tookUsersState = true;
      return true;
    case Applied::Nothing: keptState.reset(); return true;
    case Applied::Refused: break;
  }
  // Refused by the plug-in, which is as it was. Into an instance that has held nothing of the
  // user's (a project being opened with a library that cannot read it) the payload is kept for the
  // next save, so that the project keeps the user's settings. Into one that took a state (the
  // user's, from an earlier session) or that the user changed, it would put a state nobody made in
  // place of the user's: the refusal then changes nothing.
  if (tookUsersState || UserChangedPlugin()) {
    keptState.reset();
  } else if (data.size() <= kLargestKeptState) {
    keptState.emplace(data.begin(), data.end());
  }
  return false;
}

CPluginWrapper::Applied CPluginWrapper::ApplyState(std::span<const std::uint8_t> data) {
  const bool usesChunks = (record->flags & effFlagsProgramChunks) != 0;
  const StatePayload payload = readStatePayload(data, usesChunks);
  switch (payload.kind) {
    case StatePayload::Kind::Refused: return Applied::Refused;
    case StatePayload::Kind::Empty: return Applied::Nothing;
    case StatePayload::Kind::Chunk: {
      // The plug-in reads the bank from our buffer; it gets a copy it may not write into ours.
      std::vector<std::uint8_t> bank(payload.bank.begin(), payload.bank.end());
      // A plug-in refuses a bank that is not its own (another edition's, a damaged one) with a
      // negative answer; what else it answers differs between plug-ins.
      const VstIntPtr answer = Dispatcher(effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), bank.data());
      return answer >= 0 ? Applied::Replaced : Applied::Refused;
    }
    case StatePayload::Kind::Parameters: ApplyParameterForm(*payload.parameters); return Applied::Replaced;
  }
  return Applied::Refused;
}

void CPluginWrapper::ApplyParameterForm(const ParameterForm& form) {
  const std::int32_t parameters = std::min(form.parameters(), GetNumParams());
  const std::int32_t programs = std::min(form.programs(), std::max(record->numPrograms, 0));
  const RenderExclusion exclusion(*this);
  for (std::int32_t program = 0; program < programs; ++program) {
    Dispatcher(effSetProgram, 0, program);
    std::array<char, kTextRoom> name{};
    const auto stored = form.name(program);
    std::copy_n(stored.begin(), kProgramNameBytes - 1, name.begin());
    Dispatcher(effSetProgramName, 0, 0, name.data());
    for (std::int32_t parameter = 0; parameter < parameters; ++parameter)
      SetParameter(parameter, form.value(program, parameter));
  }
  // A program the plug-in does not have is not asked for.
  const std::int32_t current = form.currentProgram();
  if (current >= 0 && current < record->numPrograms) {
    Dispatcher(effSetProgram, 0, current);
    currentProgram.store(current);
  }
}

ERect CPluginWrapper::DefaultEditorRect() const noexcept {
  const std::int32_t rows = (GetNumParams() - 1) / kParametersPerEditorRow + 1;
  return ERect{.top = 0,
               .left = 0,
               .bottom = static_cast<VstInt16>(std::clamp(kEditorRowHeight * rows, 0, INT16_MAX)),
               .right = static_cast<VstInt16>(kDefaultEditorWidth)};
}

std::optional<ERect> CPluginWrapper::PluginEditorRect() {
  ERect* rect = nullptr;
  Dispatcher(effEditGetRect, 0, 0, &rect);
  if (rect == nullptr) return std::nullopt;
  return *rect;
}

void CPluginWrapper::GetEditorSize(std::int32_t* width, std::int32_t* height) {
  if (width == nullptr || height == nullptr) return;
  *width = 0;
  *height = 0;
  if (record == nullptr) return;
  std::optional<ERect> rect;
  if ((record->flags & effFlagsHasEditor) == 0) {
    rect = DefaultEditorRect();
  } else if (editorOpen && editorWindow) {
    rect = PluginEditorRect();
  } else {
    // Some editors know their size only once opened: open one where nobody sees it.
    std::unique_ptr<EditorWindow> probe = EditorWindow::createOnDesktop(0, 30, 5, 5);
    if (probe) {
      Dispatcher(effEditOpen, 0, 0, probe->handle());
      rect = PluginEditorRect();
      Dispatcher(effEditClose);
    } else {
      rect = PluginEditorRect();
    }
  }
  if (!rect) return;
  editorRect = *rect;
  // The rectangle's far edges, as the host sizes its window from them.
  *width = rect->right;
  *height = rect->bottom + EditorShift();
}

void CPluginWrapper::OpenEditor(void* parent) {
  parentWindow = parent;
  if (record == nullptr || editorOpen) return;
  const auto parentId = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent));
  const std::optional<WindowRect> client = EditorWindow::clientRect(parentId);
  if (!client) return;
  std::unique_ptr<EditorWindow> window = EditorWindow::create(parentId, 0, 30, 5, 5);
  if (!window) return;
  std::optional<ERect> rect;
  if ((record->flags & effFlagsHasEditor) != 0) {
    Dispatcher(effEditOpen, 0, 0, window->handle());
    rect = PluginEditorRect();
  } else {
    rect = DefaultEditorRect();
  }
  // Our own copy is shifted, never the plug-in's rectangle: opening again must not move it further.
  editorRect = rect.value_or(ERect{});
  editorRect.top = static_cast<VstInt16>(editorRect.top + EditorShift());
  editorRect.bottom = static_cast<VstInt16>(editorRect.bottom + EditorShift());
  const int y = client->bottom - editorRect.bottom - client->top;
  window->moveResize(0, y, editorRect.right - editorRect.left, editorRect.bottom - editorRect.top);
  editorWindow = std::move(window);
  Dispatcher(effEditIdle);
  editorWindow->invalidate();
  editorOpen = true;
}

void CPluginWrapper::CloseEditor() {
  if (!editorOpen) return;
  editorOpen = false;
  Dispatcher(effEditClose);
  editorWindow.reset();
}

unsigned long CPluginWrapper::EditorWindowId() const noexcept {
  return editorWindow ? editorWindow->id() : 0;
}

void CPluginWrapper::EditorIdle() {
  if (!editorOpen) return;
  // The host's window went first and took ours with it: the editor has nothing left to draw into.
  if (editorWindow && editorWindow->gone()) {
    CloseEditor();
    return;
  }
  Dispatcher(effEditIdle);
}

void CPluginWrapper::RedrawEditor() {
  if (editorWindow) editorWindow->invalidate();
}

namespace {

// What the adapter answers whether or not the calling plug-in is bound to a shim yet; nothing for
// the requests whose answer depends on the shim.
std::optional<VstIntPtr> CommonAnswer(VstInt32 opcode, VstInt32 index, void* ptr) {
  switch (opcode) {
    case audioMasterVersion: return kHostVersion;
    case audioMasterPinConnected: return index >= 2 ? 1 : 0;
    case audioMasterGetVendorString: answerText(ptr, kHostVendor); return 0;
    case audioMasterGetProductString: answerText(ptr, kHostProduct); return 0;
    // The adapter has always answered its vendor version on request 35.
    case audioMasterVendorSpecific: return kHostVendorVersion;
    case audioMasterCanDo: return ptr != nullptr ? canDoAnswer(static_cast<const char*>(ptr)) : 0;
    default: return std::nullopt;
  }
}

}  // namespace

VstIntPtr CPluginWrapper::HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                       float opt) {
  if (const std::optional<VstIntPtr> answer = CommonAnswer(opcode, index, ptr)) return *answer;
  if (CPluginWrapper* shim = shimOf(effect)) return shim->Answer(opcode, index, ptr, opt);
  // Before the record carries the shim: during the entry and effOpen.
  switch (opcode) {
    case audioMasterCurrentId: return static_cast<VstIntPtr>(loadingProductId);
    case audioMasterGetSampleRate: return kUnloadedSampleRate;
    case audioMasterGetBlockSize: return kUnloadedBlockSize;
    default: return 0;
  }
}

VstIntPtr CPluginWrapper::Answer(VstInt32 opcode, VstInt32 index, void* ptr, float opt) {
  switch (opcode) {
    case audioMasterAutomate:
      if (opt >= 0.0f && opt <= 1.0f) {
        if (callback != nullptr) callback->Automate(index, opt);
      } else if (ValidIndex(index)) {
        // A value outside 0..1 (or not a number) means the plug-in and its host disagree about
        // the parameter: host values would no longer mean what the plug-in thinks.
        detached[static_cast<std::size_t>(index)].store(true);
      }
      return 0;
    case audioMasterCurrentId: return static_cast<VstIntPtr>(productId);
    case audioMasterIdle:
      if (callback != nullptr) callback->Idle();
      return 0;
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(GetTimeInfo());
    case audioMasterGetSampleRate: return sampleRate;
    case audioMasterGetBlockSize: return blockSize;
    case audioMasterUpdateDisplay:
      if (entryCalled) {
        if (callback != nullptr) callback->UpdateDisplay();
        currentProgram.store(static_cast<std::int32_t>(Dispatcher(effGetProgram)));
      }
      return 0;
    default: return 0;
  }
}

}  // namespace adapter
