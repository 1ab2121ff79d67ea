// The base of every plug-in instance. The host reaches an instance only through routine
// selectors: entry table -> group -> type -> one virtual operation here. Every operation has a
// default answer, so a derived process overrides only what it supports.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hostlib/core/containers.h"
#include "hostlib/process/plugin_control.h"
#include "platform/kova/kova_com.h"
#include "platform/kova/kova_types.h"

namespace hostlib {

class CProcessType;
class CPlugInView;

// The views of a process with views: its root view and the view work behind the host's view
// requests. The process base keeps the contract (the root is built inside Init after PreInit, and
// every request has its answer without views); a process that shows views plugs one of these in
// before Init. The views library provides it.
class CProcessViewHalf {
 public:
  // Builds and opens the root view unless views are suppressed; throws when it cannot.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual int32_t DrawView(const Rect* area) = 0;
  virtual int32_t MouseDown(const EventRecord* event) = 0;
  virtual int32_t KeyDown(const EventRecord* event, uint8_t* handled) = 0;
  virtual int32_t GetViewRect(Rect* rect) = 0;
  virtual int32_t SetViewPort(OpaqueGrafPtr port) = 0;
  virtual int32_t SetViewOrigin(Point where) = 0;
  virtual int32_t Activate() = 0;
  virtual int32_t Deactivate() = 0;
  virtual int32_t UpdateControlView(int32_t index, int32_t value) = 0;
  virtual int32_t GetControlAtPoint(Point where, int32_t* index) = 0;
  virtual int32_t GetControlHighlight(int32_t index, int16_t* on, int16_t* colour) = 0;
  virtual int32_t SetControlHighlightValue(int32_t index, int16_t on, int16_t value) = 0;
  // A control-surface highlight request; `text` is zero-terminated.
  virtual int32_t SetControlHighlight(int32_t index, int32_t on, int32_t colour, int32_t value, const char* text) = 0;
  // The ID of the first control view in the tree bound to the index; false when none.
  virtual bool FindControlViewID(int32_t index, uint32_t* id) = 0;

 protected:
  ~CProcessViewHalf() = default;
};

class CProcess {
 public:
  CProcess();
  CProcess(const CProcess&) = delete;
  CProcess& operator=(const CProcess&) = delete;

  virtual void Init();
  virtual void Uninit();
  virtual void SetProcessType(CProcessType* type) { processType = type; }
  virtual int32_t DoIdleEvent(EventRecord* event);
  virtual void Idle();
  virtual int32_t DrawView(Rect* rect);
  virtual int32_t ViewMouseDown(EventRecord* event);
  virtual int32_t ViewKeyDown(EventRecord* event, uint8_t* handled);
  virtual int32_t GetViewRect(Rect* rect);
  virtual int32_t SetViewPort(OpaqueGrafPtr port);
  virtual int32_t SetViewOrigin(Point where);
  virtual int32_t SetSampleRate(int32_t rate);
  virtual int32_t Selector125(int32_t value) { return 0; }
  virtual int32_t SetMasterBypass(uint8_t on) { return 0; }
  virtual int32_t SetTimeCodeInfo(int32_t a, int32_t b);
  virtual int32_t GetTimeCodeValue1() const { return timeCodeA; }
  virtual int32_t GetTimeCodeValue2() const { return timeCodeB; }
  virtual void SetTypeID(int16_t id) { typeId = id; }
  virtual int16_t GetTypeID() const { return typeId; }
  virtual void SetInstanceID(int16_t id) { instanceId = id; }
  virtual int16_t GetInstanceID() const { return instanceId; }
  virtual void SetInfoValue1(int32_t value) { infoValue1 = value; }
  virtual int32_t GetInfoValue1() const { return infoValue1; }
  virtual void SetInfoValue2(int32_t value) { infoValue2 = value; }
  virtual int32_t GetInfoValue2() const { return infoValue2; }
  virtual int32_t GetNumInputs(int16_t* count) = 0;
  virtual int32_t GetNumOutputs(int16_t* count) = 0;
  virtual int32_t SetNumInputs(int16_t count);
  virtual int32_t SetNumOutputs(int16_t count);
  virtual int32_t IsInputConnected(int32_t index, uint8_t* connected);
  virtual int32_t IsOutputFree(int32_t index, uint8_t* free);
  virtual int32_t IsOutputConnected(int32_t index, uint8_t* connected);
  virtual int32_t ConnectInput(int32_t index, void* connection) { return 0; }
  virtual int32_t ConnectOutput(int32_t index, void* connection) { return 0; }
  virtual int32_t DisconnectInput(int32_t index) { return 0; }
  virtual int32_t DisconnectOutput(int32_t index) { return 0; }
  virtual int32_t GetNumControls(int16_t* count);
  virtual int32_t GetMasterBypassControl(int32_t* index);
  virtual int32_t GetControlFlag(int32_t index, int16_t* flag);
  virtual int32_t GetControlNumSteps(int32_t index, int32_t* steps);
  virtual int32_t TextToControlValue(int32_t index, int32_t* value, const char* text);
  virtual int32_t IsValidControlChar(int32_t index, char c, uint8_t* valid);
  virtual int32_t ControlValueToText(int32_t index, int32_t value, uint8_t* text, int32_t length);
  virtual int32_t GetControlName(int32_t index, char* name);
  virtual int32_t GetControlNameOfSize(int32_t index, char* name, int32_t length, uint32_t code, int16_t* out);
  virtual int32_t GetControlSDSName(int32_t index, char* name);
  virtual int32_t GetControlValue(int32_t index, int32_t* value);
  virtual int32_t SetControlValueFromHost(int32_t index, int32_t value);
  virtual int32_t IncrementControlValueFromHost(int32_t index, int32_t delta);
  virtual int32_t GetControlObjectValue(int32_t index, int32_t* value);
  virtual int32_t SetControlObjectValue(int32_t index, int32_t value);
  virtual int32_t Selector156(int32_t a, int32_t b, int32_t c, int32_t d) { return kErrSelector156; }
  virtual int32_t Selector49(int32_t a, int32_t b) { return 0; }
  virtual int32_t Selector73(int32_t a) { return 0; }
  virtual int32_t Selector74(int32_t a) { return 0; }
  virtual int32_t GetPageTableCount(uint32_t code, int16_t pageSize);
  virtual int32_t GetPageTableEntry(uint32_t code, int16_t pageSize, int16_t page, int16_t entry);
  virtual int32_t HasPageTableSize(uint32_t code, int16_t pageSize);
  virtual int32_t GetMasterBypass(uint8_t* on);
  virtual int32_t Selector50(int32_t a, uint8_t on) { return 0; }
  virtual int32_t Selector52(int32_t a, uint8_t* out);
  virtual int32_t GetControlForRole(int32_t mask, int32_t* index);
  virtual int32_t GetNumMeters(int32_t* count);
  virtual int32_t GetMeterValues(int32_t count, int32_t* values);
  virtual int32_t Selector55(int32_t a, int32_t b) { return 0; }
  virtual int32_t GetMeterOrientation(int32_t index, EMeterOrientation* orientation) { return 0; }
  virtual int32_t GetNumMetersOfType(EMeterType type, int32_t* count) { return 0; }
  virtual int32_t GetMeterIndexOfType(EMeterType type, int32_t n, int32_t* index) { return 0; }
  virtual int32_t GetClipState(uint8_t* clipped) { return 0; }
  virtual int32_t ClearClips() { return 0; }
  virtual void ReadMeters(int32_t* values, uint8_t* clips) {}
  virtual int32_t Selector160(int32_t a, int32_t b, uint8_t on) { return 0; }
  virtual int32_t Selector161(int32_t a) { return 0; }
  virtual int32_t Selector162(int32_t a, int32_t b, int32_t c) { return 0; }
  virtual int32_t Selector163() { return 0; }
  virtual int32_t Selector164(int32_t a, int32_t b) { return 0; }
  virtual int32_t GetNumChunks(int32_t* count);
  virtual int32_t GetChunkID(int32_t index, uint32_t* chunkId);
  virtual int32_t GetChunkName(uint32_t chunkId, uint8_t* name);
  virtual int32_t GetChunkSize(uint32_t chunkId, int32_t* size);
  virtual int32_t GetChunk(uint32_t chunkId, SQemPlugInChunk* chunk) { return kErrWrongChunk; }
  virtual int32_t SetChunk(uint32_t chunkId, SQemPlugInChunk* chunk) { return kErrWrongChunk; }
  virtual int32_t CompareChunk(SQemPlugInChunk* chunk, uint8_t* equal);
  virtual int32_t GetControlChangeCount(int32_t* count);
  virtual int32_t Selector165(int32_t a) { return 0; }
  virtual int32_t Selector171(int32_t a) { return 0; }
  virtual int32_t Selector69(uint8_t on) { return 0; }
  virtual int32_t Selector71(int32_t a, uint8_t on) { return 0; }
  virtual int32_t Selector72(uint8_t on) { return 0; }
  virtual int32_t GetLatencySamples(int16_t* samples);
  virtual int32_t GetLatency(int32_t* samples);
  virtual int32_t ViewActivate();
  virtual int32_t ViewDeactivate();
  virtual int32_t GetOfflineFormat(int16_t a, int16_t b, void* format) { return 0; }
  virtual int32_t CheckOfflineFormat(int16_t a, int16_t b, void* format) { return 0; }
  virtual int32_t Selector96(int16_t a, int16_t b, int16_t c, int32_t d) { return 0; }
  virtual int32_t Selector97(int16_t a, int16_t b, int16_t c, int16_t d, int32_t e) { return 0; }
  virtual int32_t ResetOfflinePass() { return kErrUnsupported; }
  virtual int32_t Selector102(int32_t a, int32_t b) { return 0; }
  // Where the host reads input for an output position (port 1-based); the default leaves *out alone.
  virtual int32_t GetInputPosition(int16_t a, int32_t b, int32_t* out) { return 0; }
  virtual int32_t Selector104(int32_t* samples) { return 0; }
  virtual int32_t RenderAudio(int32_t* samples) { return 0; }
  virtual int32_t ReserveSDSName(int32_t parent);
  virtual int32_t ReserveControlSDSNames();
  virtual int32_t CreateControlListeners();
  virtual int32_t FreeSDSName();
  virtual int32_t FreeControlSDSNames();
  virtual int32_t DeleteControlListeners();
  // The highlight request of the shared data: on/off in the low byte of `on`, the colour, the
  // value and the zero-terminated text the token carries.
  virtual int32_t SetControlHighlight(int32_t index, int32_t on, int32_t value1, int32_t value2, void* record);
  virtual int32_t UpdateControlView(int32_t index, int32_t value);
  virtual int32_t SetControlValue(int32_t index, int32_t value);
  virtual void ControlValueChanged(int32_t index) {}
  virtual int32_t IncrementControlValue(int32_t index, int32_t delta);
  virtual int32_t GetControlAttribute1(int32_t index, int32_t* value);
  virtual int32_t IsControlContinuous(int32_t index, int32_t* value);
  virtual int32_t GetControlAttribute2(int32_t index, int32_t* value);
  virtual int32_t GetSDSNameID(int32_t* id);
  virtual int32_t GetControlSDSNameID(int32_t index, int32_t* id);
  virtual int32_t GetControlValueText(int32_t index, int32_t value, char* text, int32_t length);
  virtual int32_t GetControlHighlight(int32_t index, int16_t* on, int16_t* colour);
  virtual int32_t SetControlHighlightValue(int32_t index, int16_t on, int16_t value);
  virtual int32_t TouchControl(int32_t index);
  virtual int32_t ReleaseControl(int32_t index);
  virtual int32_t GetControlAtPoint(Point where, int32_t* index);
  virtual void GetBaseName(uint8_t* text);
  virtual int32_t GetInfoString(int32_t key, uint8_t* text) { return kErrUnsupported; }
  virtual int32_t SetAuxValue(int32_t a, int32_t b);
  virtual int32_t GetControlID(int32_t index, uint32_t* id);
  virtual int32_t SetPageTableValue(int32_t value);
  virtual int32_t HandleSDSToken(uint8_t* token) { return 0; }
  virtual int32_t GetPlugInSpec(SQemPlugInSpec* spec);
  virtual int32_t SetPlugInSpec(SQemPlugInSpec* spec);
  virtual int32_t Selector141(int32_t a, int32_t b, int32_t* out);
  virtual int32_t Selector142(int32_t a, int32_t b, int32_t* out);
  virtual int32_t Selector143(int32_t a, uint8_t on) { return 0; }
  virtual int32_t GetNumAuxOutputStems(int32_t* count) { return kErrUnsupported; }
  virtual int32_t GetAuxOutputStemInfo(int32_t index, SQemPlugInStemInfo* info) { return kErrUnsupported; }
  virtual int32_t Selector172(int32_t* out);
  virtual int32_t Selector151() { return 0; }
  virtual int32_t Selector152() { return 0; }
  virtual int32_t Selector153() { return 0; }
  virtual int32_t Selector154() { return 0; }
  virtual int32_t Selector155() { return 0; }
  virtual int32_t Selector157(uint8_t on) { return 0; }
  virtual int32_t Selector168() { return 0; }
  virtual int32_t Selector169() { return 0; }
  virtual int32_t Selector170(uint8_t on) { return 0; }
  virtual int32_t Selector173() { return 0; }
  virtual int32_t Selector144() { return 0; }
  virtual void SetClipLatch(uint8_t latch) { clipLatch = latch; }
  virtual ~CProcess();
  virtual CPlugInView* CreateView() { return nullptr; }
  virtual bool CanSetNumInputs() { return false; }
  virtual bool CanSetNumOutputs() { return false; }
  virtual const uint8_t* GetPageTable(uint32_t code);

  // The component interface of a process that has one (adds a reference); null for a plain
  // process. The type releases what it gets twice when it deletes the process.
  virtual KRM::IUnknown* GetComponentInterface() { return nullptr; }
  // Runs when creation fails after the process was made, before the process is dropped.
  virtual void CleanUp() {}
  // The byte length of the page table GetPageTable answers; walks never read past it.
  virtual size_t GetPageTableLength(uint32_t code);

  // Rendering runs on the engine's thread without the group lock. BeginRender answers false once
  // StopRendering has run; StopRendering waits until no render is inside, so nothing a render
  // uses is freed under it.
  bool BeginRender() noexcept;
  void EndRender() noexcept;
  void StopRendering() noexcept;
  // Set by the real-time render, cleared by the meter reader when it refreshes.
  void SetRenderedFlag() noexcept { rendered.store(1, std::memory_order_relaxed); }
  void ClearRenderedFlag() noexcept { rendered.store(0, std::memory_order_relaxed); }
  bool GetRenderedFlag() const noexcept { return rendered.load(std::memory_order_relaxed) != 0; }

  void AddControl(CPluginControl* control) { controls.Add(control); }
  CPluginControl* ControlAt(int32_t index) const { return controls.At(index); }
  int32_t ControlValueAt(int32_t index) const { return controls.ValueAt(index); }
  bool IsValidControlIndex(int32_t index) const noexcept { return controls.IsValidIndex(index); }
  int32_t ControlCount() const noexcept { return controls.Count(); }
  CProcessType* GetProcessType() const noexcept { return processType; }
  int16_t GetNumInputsOrThrow();
  int16_t GetNumOutputsOrThrow();
  // Read by renders on the engine's thread while a host call may set it.
  int32_t GetSampleRate() const noexcept { return sampleRate.load(std::memory_order_relaxed); }
  int32_t GetAuxValue() const noexcept { return auxValue; }
  // Plugs the views in (before Init) or takes them out (null); the process does not own them.
  void SetViewHalf(CProcessViewHalf* half) noexcept { viewHalf = half; }

 protected:
  CProcessType* processType = nullptr;
  int16_t typeId = -1;
  int16_t instanceId = -1;
  int32_t infoValue1 = 0;
  int32_t infoValue2 = 0;
  CPlugInView* rootView = nullptr;
  int16_t numInputs = 0;
  int16_t numOutputs = 0;
  std::atomic<int32_t> sampleRate{44100};
  int32_t auxValue = 0;
  int32_t controlChangeCount = 0;
  uint8_t clipLatch = 0;
  int32_t timeCodeA = 0;
  int32_t timeCodeB = 0;
  std::atomic<uint8_t> rendered{1};
  int32_t processSDSNameId = 0;
  int32_t rootSDSNameId = 0;
  int32_t pageTableValue = 0;
  uint8_t connected = 0;
  SQemPlugInSpec spec{};
  ControlList controls;
  CProcessViewHalf* viewHalf = nullptr;

 private:
  // What a control's listeners hand back: the process and the control index.
  struct ListenerTask {
    CProcess* process = nullptr;
    int32_t index = 0;
  };
  bool SDSRuns() const;
  // The control's value moved by delta, saturating at both ends of the 32-bit range.
  int32_t OffsetControlValue(int32_t index, int32_t delta);
  bool HasSDSArrays() const { return !sdsNameIds.empty(); }
  int32_t ControlNameId(int32_t index) const;
  int32_t DispatchValueToken(uint32_t type, int32_t nameId, int32_t value);
  int32_t DispatchTouchToken(int32_t nameId, int16_t state);

  // Per control, index = control index (entry 0 unused); sized at Init while SDS runs.
  std::vector<int32_t> sdsNameIds;
  std::vector<void*> curvListeners;
  std::vector<void*> getvListeners;
  std::vector<void*> setvListeners;
  std::vector<int32_t> touchCounts;
  std::vector<ListenerTask> listenerTasks;
  std::atomic<int32_t> activeRenders{0};
  std::atomic<bool> renderingStopped{false};
};

}  // namespace hostlib
