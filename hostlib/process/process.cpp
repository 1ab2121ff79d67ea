/*
 * Implements the host selectors of a process. Control queries go to the 1-based control list, and
 * view selectors go to the optional view half. When an SDS object exists, each control is mirrored
 * there with a reserved name and three listeners. Init sizes the per-control arrays and reserves
 * names before creating listeners, and Uninit undoes these steps in reverse before closing the
 * view. Idle drains incoming tokens and routes each one by its type and subtype to the process and
 * control recorded in the listener's task value. BeginRender, EndRender and StopRendering form a
 * counter-and-flag gate for the audio thread.
 */
#include "hostlib/process/process.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "hostlib/core/module_state.h"
#include "hostlib/core/process_type.h"
#include "hostlib/core/pstring.h"
#include "hostlib/process/page_table.h"
#include "platform/kova/tmx.h"
#include "platform/kova/zellext.h"

namespace hostlib {

namespace {

// Host text buffers receive at most this many characters and a terminator.
constexpr int32_t kHostTextMax = 63;
// Bound on a control's SDS name: ReserveControlSDSNames sizes its buffer as this plus a
// terminator, matching the 31 characters GetControlName asks of a control.
constexpr int32_t kControlNameMax = 31;

// Token types and subtypes travel as 32-bit words at byte offsets 4 and 8 of every token, and Idle
// matches incoming tokens on that pair; maker and protocol fill offsets 12 and 16 and are also set
// on each listener.
constexpr uint32_t kTokenCurrentValue = 0x43555256;  // 'CURV'
constexpr uint32_t kTokenSetValue = 0x53455456;      // 'SETV'
constexpr uint32_t kTokenGetValue = 0x47455456;      // 'GETV'
constexpr uint32_t kTokenControlValue = 0x4341564C;  // 'CAVL'
constexpr uint32_t kTokenTouch = 0x43544348;         // 'CTCH'
constexpr uint32_t kTokenGesture = 0x47494143;       // 'GIAC'
constexpr uint32_t kTokenHighlight = 0x4348494C;     // 'CHIL'
constexpr uint32_t kTokenMaker = 0x5A4C564E;         // 'ZLVN'
constexpr uint32_t kTokenProtocol = 0x4374726C;      // 'Ctrl'
// Where a highlight token's text starts.
constexpr size_t kHighlightTextAt = 42;

// Writes an out argument the host may have left null; answers success.
template <class T, class V>
int32_t Put(T* out, V value) {
  // A null out is skipped and the call still reports success, so a host that doesn't want a value
  // may pass null.
  if (out) *out = static_cast<T>(value);
  return 0;
}

// Signed saturation: the sum of two 32-bit values clamped to the 32-bit range.
int32_t SaturatingAdd(int32_t a, int32_t b) {
  // Widening to 64 bits keeps the sum exact before clamping: 2147483000 + 1000 gives 2147484000,
  // which clamps to 2147483647 instead of wrapping negative.
  const int64_t sum = int64_t(a) + int64_t(b);
  return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Copies at most length characters of src and always terminates, so dst must hold length + 1
// bytes; a null dst or a length of zero or less writes nothing.
void CopyCString(char* dst, const char* src, int32_t length) {
  if (!dst || length <= 0) return;
  const size_t n = std::min<size_t>(std::strlen(src), size_t(length));
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

}  // namespace

// Seeds sample rate and time codes from the module group when there is one; without a group they
// keep their initial values until SetSampleRate or SetTimeCodeInfo.
CProcess::CProcess() {
  if (CProcessGroupInterface* group = ModuleGroup()) {
    sampleRate.store(group->GetSampleRate(), std::memory_order_relaxed);
    timeCodeA = group->GetTimeCodeA();
    timeCodeB = group->GetTimeCodeB();
  }
}

CProcess::~CProcess() = default;

void CProcess::Init() {
  // The root view comes first, after the derived process's own preparation (PreInit runs before
  // this), so that a process can still switch its views off there. A process without a view half
  // runs as if views were suppressed.
  if (viewHalf) viewHalf->Open();
  // Without an SDS object the per-control arrays stay empty, so ControlNameId answers 0 and
  // TouchControl and ReleaseControl stop at their bounds checks.
  if (!SDSRuns()) return;
  // One slot per control plus slot 0, so a 1-based control index addresses each array directly:
  // with 3 controls every array has 4 entries.
  const size_t slots = size_t(controls.Count()) + 1;
  sdsNameIds.assign(slots, 0);
  curvListeners.assign(slots, nullptr);
  getvListeners.assign(slots, nullptr);
  setvListeners.assign(slots, nullptr);
  touchCounts.assign(slots, 0);
  listenerTasks.assign(slots, ListenerTask{});
  // The process name must exist first because control names are reserved under processSDSNameId,
  // and listeners come last because they attach to the control name ids; any failure throws out of
  // Init.
  ThrowIfError(ReserveSDSName(0));
  ThrowIfError(ReserveControlSDSNames());
  ThrowIfError(CreateControlListeners());
}

void CProcess::Uninit() {
  // Teardown runs in reverse of Init: listeners go first because they hold pointers into
  // listenerTasks, which clear() frees; then the control names, then the process name.
  if (HasSDSArrays()) {
    DeleteControlListeners();
    FreeControlSDSNames();
    FreeSDSName();
    sdsNameIds.clear();
    curvListeners.clear();
    getvListeners.clear();
    setvListeners.clear();
    touchCounts.clear();
    listenerTasks.clear();
  }
  // The view closes last, mirroring Init, where it opens first.
  if (viewHalf) viewHalf->Close();
}

bool CProcess::SDSRuns() const {
  return SDSObject() != nullptr;
}

int32_t CProcess::ControlNameId(int32_t index) const {
  // Answers 0 for index 0, negative indices and indices past the arrays, which includes every
  // index when SDS never ran.
  return index >= 1 && size_t(index) < sdsNameIds.size() ? sdsNameIds[size_t(index)] : 0;
}

namespace {

// Token fields are written and read through memcpy at byte offsets, so no alignment is assumed;
// values keep the machine's byte order.
void StoreWord(uint8_t* token, size_t at, uint32_t value) {
  std::memcpy(token + at, &value, sizeof value);
}
void StoreShort(uint8_t* token, size_t at, int16_t value) {
  std::memcpy(token + at, &value, sizeof value);
}
uint32_t LoadWord(const uint8_t* token, size_t at) {
  uint32_t value;
  std::memcpy(&value, token + at, sizeof value);
  return value;
}
int16_t LoadShort(const uint8_t* token, size_t at) {
  int16_t value;
  std::memcpy(&value, token + at, sizeof value);
  return value;
}

// The common head of every token the process sends: target, type, subtype, maker, protocol.
void TokenHead(uint8_t* token, int32_t nameId, uint32_t type, uint32_t subtype, int16_t size) {
  // The name id is stored at offset 0 and again at 20; the size short goes at 36, and callers
  // place their payload from offset 38 on.
  StoreWord(token, 0, uint32_t(nameId));
  StoreWord(token, 4, type);
  StoreWord(token, 8, subtype);
  StoreWord(token, 12, kTokenMaker);
  StoreWord(token, 16, kTokenProtocol);
  StoreWord(token, 20, uint32_t(nameId));
  StoreShort(token, 36, size);
}

}  // namespace

int32_t CProcess::DispatchValueToken(uint32_t type, int32_t nameId, int32_t value) {
  // The zero-filled buffer makes every unwritten field go out as 0; the value word sits at 38, so
  // the declared size is 42.
  uint8_t token[kSdsTokenMaxBytes] = {};
  TokenHead(token, nameId, type, kTokenControlValue, 42);
  StoreWord(token, 38, uint32_t(value));
  return QemSDSDispatchToken(token);
}

int32_t CProcess::DispatchTouchToken(int32_t nameId, int16_t state) {
  // A touch token carries the state short at 38 (1 when pressed, 0 when released) and a fixed word
  // of 1 at 40, which gives a size of 44.
  uint8_t token[kSdsTokenMaxBytes] = {};
  TokenHead(token, nameId, kTokenSetValue, kTokenTouch, 44);
  StoreShort(token, 38, state);
  StoreWord(token, 40, 1);
  return QemSDSDispatchToken(token);
}

int32_t CProcess::TouchControl(int32_t index) {
  // Touches nest. Only the first touch of a control, when the count goes from 0 to 1, sends a
  // touch token and a gesture notice to the root name. Touch, touch, release, release therefore
  // sends state 1 once and state 0 once.
  if (!SDSRuns() || index < 1 || size_t(index) >= touchCounts.size()) return 0;
  if (touchCounts[size_t(index)] == 0) {
    DispatchTouchToken(ControlNameId(index), 1);
    uint8_t notice[kSdsTokenMaxBytes] = {};
    TokenHead(notice, rootSDSNameId, kTokenSetValue, kTokenGesture, 38);
    QemSDSDispatchToken(notice);
  }
  ++touchCounts[size_t(index)];
  return 0;
}

int32_t CProcess::ReleaseControl(int32_t index) {
  // A release with the count already at 0 is ignored, so the count never goes negative; state 0 is
  // sent only when the last touch ends.
  if (!SDSRuns() || index < 1 || size_t(index) >= touchCounts.size() || touchCounts[size_t(index)] <= 0) return 0;
  if (--touchCounts[size_t(index)] == 0) DispatchTouchToken(ControlNameId(index), 0);
  return 0;
}

int32_t CProcess::ReserveSDSName(int32_t parent) {
  // Reserving again first frees the old process name and all control names. The new name is the
  // base name, "/Inst" and the count of instances created since load, for example
  // "Plug-Ins/Undefined BaseName/Inst3" with the default GetBaseName; processSDSNameId is set only
  // on success.
  if (!SDSRuns()) return 0;
  if (processSDSNameId != 0) {
    FreeControlSDSNames();
    FreeSDSName();
  }
  if (!SDSServer()) return 0;
  Str255 base;
  GetBaseName(base.get());
  const std::string name = std::string(base.view()) + "/Inst" + std::to_string(InstancesCreatedSinceLoad());
  int32_t id = 0;
  const int32_t result = QemSDSReserveName(parent, name.c_str(), &id);
  if (result == 0) processSDSNameId = id;
  return result;
}

int32_t CProcess::ReserveControlSDSNames() {
  // The first failing reservation returns at once, leaving the ids already reserved in sdsNameIds
  // for FreeControlSDSNames to release; after all controls, the root name id is looked up for the
  // gesture notices TouchControl sends.
  if (!SDSRuns() || !SDSServer() || !HasSDSArrays()) return 0;
  for (int32_t index = 1; index <= controls.Count() && size_t(index) < sdsNameIds.size(); ++index) {
    char name[kControlNameMax + 1] = {};
    GetControlSDSName(index, name);
    int32_t id = 0;
    if (const int32_t result = QemSDSReserveName(processSDSNameId, name, &id)) return result;
    sdsNameIds[size_t(index)] = id;
  }
  return QemSDSGetNameId(0, "", &rootSDSNameId);
}

int32_t CProcess::CreateControlListeners() {
  // Each control gets three listeners on its name id: current-value and get-value with the
  // control-value subtype, and set-value with the highlight subtype. Each listener's task value
  // points at the control's listenerTasks entry, which Idle reads back, so that vector must not be
  // resized while listeners exist.
  QemRef server = SDSServer();
  if (!server || !HasSDSArrays()) return 0;
  QemRef listenerType = nullptr;
  QemFindStandardType(server, 56, &listenerType);
  struct Kind {
    std::vector<void*>* listeners;
    uint32_t type;
    uint32_t subtype;
  } const kinds[] = {{&curvListeners, kTokenCurrentValue, kTokenControlValue},
                     {&getvListeners, kTokenGetValue, kTokenControlValue},
                     {&setvListeners, kTokenSetValue, kTokenHighlight}};
  for (int32_t index = 1; size_t(index) < sdsNameIds.size(); ++index) {
    listenerTasks[size_t(index)] = ListenerTask{this, index};
    for (const Kind& kind : kinds) {
      QemRef listener = nullptr;
      // Creation stops at the first failure with kErrNullPointer; listeners already made stay in
      // the arrays for DeleteControlListeners to remove.
      if (QemNewObject(server, listenerType, &listener) != 0 || !listener) return kErrNullPointer;
      (*kind.listeners)[size_t(index)] = listener;
      QemSDSSetListenerName(listener, sdsNameIds[size_t(index)], 0);
      QemSDSSetListenerType(listener, kind.type);
      QemSDSSetListenerSubtype(listener, kind.subtype);
      QemSDSSetListenerGoal(listener, 0);
      QemSDSSetListenerCritical(listener, 0);
      QemSDSSetListenerLatest(listener, 1);
      QemSDSSetListenerTaskVal(listener, &listenerTasks[size_t(index)]);
      QemSDSSetListenerTask(listener, SDSObject());
      QemSDSSetListenerProtocol(listener, kTokenProtocol);
      QemSDSSetListenerManufacturer(listener, kTokenMaker);
    }
  }
  return 0;
}

int32_t CProcess::DeleteControlListeners() {
  // Each slot is reset to null after deletion, so a second call deletes nothing.
  for (std::vector<void*>* listeners : {&curvListeners, &getvListeners, &setvListeners}) {
    for (void*& listener : *listeners) {
      if (listener) QemDelete(listener);
      listener = nullptr;
    }
  }
  return 0;
}

int32_t CProcess::FreeControlSDSNames() {
  // Clears every id, slot 0 included, and does nothing while no process name is held.
  if (!SDSRuns() || processSDSNameId == 0) return 0;
  for (int32_t& id : sdsNameIds) {
    if (id != 0) QemSDSFreeName(id);
    id = 0;
  }
  return 0;
}

int32_t CProcess::FreeSDSName() {
  // The id is cleared even when the free reports an error, and that error is returned.
  if (!SDSRuns() || processSDSNameId == 0) return 0;
  const int32_t result = QemSDSFreeName(processSDSNameId);
  processSDSNameId = 0;
  return result;
}

void CProcess::Idle() {
  // A current-value token updates the control's view with the value at offset 38. A get-value
  // token is answered with a current-value token carrying the stored host value. A set-value token
  // with the highlight subtype goes to SetControlHighlight. Everything else, including tokens
  // without a task value, goes to HandleSDSToken.
  QemRef task = SDSObject();
  if (!task) return;
  // At most two host ticks per idle call, one token at a time: a flood of tokens cannot stall
  // the host's idle.
  const uint32_t limit = ZxTickCount() + 2;
  // The loop also ends as soon as no token is pending or fetching one fails.
  while (ZxTickCount() < limit) {
    uint8_t* token = nullptr;
    void* taskValue = nullptr;
    if (QemSDSGetTokenAndTaskVal(task, &token, &taskValue) != 0 || !token) break;
    const auto* target = static_cast<const ListenerTask*>(taskValue);
    const uint32_t type = LoadWord(token, 4);
    const uint32_t subtype = LoadWord(token, 8);
    if (target && target->process && type == kTokenCurrentValue && subtype == kTokenControlValue) {
      target->process->UpdateControlView(target->index, int32_t(LoadWord(token, 38)));
    } else if (target && target->process && type == kTokenGetValue && subtype == kTokenControlValue) {
      int32_t value = 0;
      target->process->GetControlValue(target->index, &value);
      target->process->DispatchValueToken(kTokenCurrentValue, target->process->ControlNameId(target->index), value);
    } else if (target && target->process && type == kTokenSetValue && subtype == kTokenHighlight) {
      // The text runs from byte 42 to a zero; a token that carries none is cut at its end.
      char text[kSdsTokenMaxBytes - kHighlightTextAt + 1] = {};
      std::memcpy(text, token + kHighlightTextAt, sizeof text - 1);
      // The short at 38 becomes the on argument, the one at 54 the first value and the one at 40
      // the second.
      target->process->SetControlHighlight(target->index, LoadShort(token, 38), LoadShort(token, 54),
                                           LoadShort(token, 40), text);
    } else {
      HandleSDSToken(token);
    }
    // Every handled token is handed back, whichever branch took it.
    QemSDSDoneWithToken(token);
  }
  // The platform personality idles once per call, whether or not tokens arrived.
  QemPersonalityDoIdle();
}

bool CProcess::BeginRender() noexcept {
  // The renderer raises the count before it checks the flag, and both sides use sequential
  // consistency, so once StopRendering has set the flag and seen a count of 0, no render is
  // between a successful BeginRender and its EndRender. Each true result must be paired with
  // EndRender.
  activeRenders.fetch_add(1, std::memory_order_seq_cst);
  if (renderingStopped.load(std::memory_order_seq_cst)) {
    activeRenders.fetch_sub(1, std::memory_order_seq_cst);
    return false;
  }
  return true;
}

void CProcess::EndRender() noexcept {
  activeRenders.fetch_sub(1, std::memory_order_seq_cst);
}

void CProcess::StopRendering() noexcept {
  // Blocks, yielding, until every render that passed BeginRender has ended; nothing here clears
  // the flag again.
  renderingStopped.store(true, std::memory_order_seq_cst);
  while (activeRenders.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

int32_t CProcess::DoIdleEvent(EventRecord* event) {
  Idle();
  return 0;
}

int32_t CProcess::DrawView(Rect* rect) {
  return viewHalf ? viewHalf->DrawView(rect) : 0;
}

int32_t CProcess::ViewMouseDown(EventRecord* event) {
  return viewHalf && event ? viewHalf->MouseDown(event) : 0;
}

int32_t CProcess::ViewKeyDown(EventRecord* event, uint8_t* handled) {
  uint8_t used = 0;
  if (viewHalf && event) viewHalf->KeyDown(event, &used);
  // handled reports 0 when there is no view half or no event.
  return Put(handled, used);
}

int32_t CProcess::GetViewRect(Rect* rect) {
  return viewHalf && rect ? viewHalf->GetViewRect(rect) : 0;
}

int32_t CProcess::SetViewPort(OpaqueGrafPtr port) {
  return viewHalf ? viewHalf->SetViewPort(port) : 0;
}

int32_t CProcess::SetViewOrigin(Point where) {
  return viewHalf ? viewHalf->SetViewOrigin(where) : 0;
}

int32_t CProcess::ViewActivate() {
  return viewHalf ? viewHalf->Activate() : 0;
}

int32_t CProcess::ViewDeactivate() {
  return viewHalf ? viewHalf->Deactivate() : 0;
}

int32_t CProcess::UpdateControlView(int32_t index, int32_t value) {
  return viewHalf ? viewHalf->UpdateControlView(index, value) : 0;
}

int32_t CProcess::SetControlHighlight(int32_t index, int32_t on, int32_t value1, int32_t value2, void* record) {
  if (!viewHalf) return 0;
  // The record reaches the view as a C string; Idle passes its zero-terminated text buffer here.
  return viewHalf->SetControlHighlight(index, on, value1, value2, static_cast<const char*>(record));
}

int32_t CProcess::SetControlHighlightValue(int32_t index, int16_t on, int16_t value) {
  return viewHalf ? viewHalf->SetControlHighlightValue(index, on, value) : 0;
}

int32_t CProcess::SetSampleRate(int32_t rate) {
  sampleRate.store(rate, std::memory_order_relaxed);
  return 0;
}

int32_t CProcess::SetTimeCodeInfo(int32_t a, int32_t b) {
  timeCodeA = a;
  timeCodeB = b;
  return 0;
}

int32_t CProcess::SetNumInputs(int16_t count) {
  // When CanSetNumInputs refuses, the count is kept and kErrFixedInputs is returned.
  if (!CanSetNumInputs()) return kErrFixedInputs;
  numInputs = count;
  return 0;
}

int32_t CProcess::SetNumOutputs(int16_t count) {
  if (!CanSetNumOutputs()) return kErrFixedOutputs;
  numOutputs = count;
  return 0;
}

int32_t CProcess::IsInputConnected(int32_t index, uint8_t* connected) {
  // By default every input reports connected, and outputs report neither free nor connected.
  return Put(connected, 1);
}

int32_t CProcess::IsOutputFree(int32_t index, uint8_t* free) {
  return Put(free, 0);
}

int32_t CProcess::IsOutputConnected(int32_t index, uint8_t* connected) {
  return Put(connected, 0);
}

int32_t CProcess::GetNumControls(int16_t* count) {
  // The count is narrowed to int16_t.
  return Put(count, int16_t(controls.Count()));
}

int32_t CProcess::GetMasterBypassControl(int32_t* index) {
  return Put(index, 0);
}

int32_t CProcess::GetControlFlag(int32_t index, int16_t* flag) {
  return Put(flag, controls.IsValidIndex(index) ? controls.At(index)->GetFlag() : 0);
}

int32_t CProcess::GetControlNumSteps(int32_t index, int32_t* steps) {
  return Put(steps, controls.IsValidIndex(index) ? controls.At(index)->GetNumSteps() : 0);
}

int32_t CProcess::TextToControlValue(int32_t index, int32_t* value, const char* text) {
  // The parse runs inside ResultOf, whose result is returned; value is written only after
  // TextToValue has returned.
  if (!controls.IsValidIndex(index)) return 0;
  return ResultOf([&] {
    const int32_t parsed = controls.At(index)->TextToValue(text);
    if (value) *value = parsed;
    return 0;
  });
}

int32_t CProcess::IsValidControlChar(int32_t index, char c, uint8_t* valid) {
  return Put(valid, controls.IsValidIndex(index) && controls.At(index)->IsValidChar(c) ? 1 : 0);
}

int32_t CProcess::ControlValueToText(int32_t index, int32_t value, uint8_t* text, int32_t length) {
  // Width is length clamped to 0..63, so a length of 200 gives 63. The control writes at most
  // width characters into a terminated buffer, which PStrAssign copies with a limit of width + 1.
  // An invalid index leaves the emptied text.
  if (!text) return 0;
  text[0] = 0;
  if (!controls.IsValidIndex(index)) return 0;
  const int32_t width = std::clamp(length, 0, kHostTextMax);
  char buffer[kHostTextMax + 1] = {};
  controls.At(index)->ValueToText(buffer, width, value);
  PStrAssign(text, buffer, width + 1);
  return 0;
}

int32_t CProcess::GetControlName(int32_t index, char* name) {
  if (!name) return 0;
  name[0] = 0;
  // The name buffer must hold 32 bytes: the control writes at most 31 characters and a terminator.
  if (controls.IsValidIndex(index)) controls.At(index)->GetName(name, 31, KovaFourCC("QcTL"));
  return 0;
}

int32_t CProcess::GetControlNameOfSize(int32_t index, char* name, int32_t length, uint32_t code, int16_t* out) {
  // For a valid control the name goes straight into name at the clamped length, so name needs
  // length + 1 bytes. For an invalid index GetControlName yields an empty name, so the copy is
  // empty too; out is only ever set to 0.
  if (out) *out = 0;
  if (!name) return 0;
  length = std::clamp(length, 0, kHostTextMax);
  if (controls.IsValidIndex(index)) {
    controls.At(index)->GetName(name, length, code);
    return 0;
  }
  char full[256] = {};
  GetControlName(index, full);
  CopyCString(name, full, length);
  return 0;
}

int32_t CProcess::GetControlSDSName(int32_t index, char* name) {
  GetControlName(index, name);
  return 0;
}

int32_t CProcess::GetControlValue(int32_t index, int32_t* value) {
  // Reports the stored host value, not the control's own value; GetControlObjectValue reads that
  // one.
  return Put(value, controls.IsValidIndex(index) ? controls.At(index)->GetHostValue() : 0);
}

int32_t CProcess::SetControlValueFromHost(int32_t index, int32_t value) {
  if (!controls.IsValidIndex(index)) return 0;
  // With SDS running nothing is stored here: a set-value token is sent inside a touch and release,
  // and the store comes when the engine answers. Without SDS the value is stored and the view
  // updated at once.
  if (SDSRuns() && HasSDSArrays()) {
    // The engine answers the request by setting the value (selector 99) when it takes it.
    TouchControl(index);
    const int32_t result = DispatchValueToken(kTokenSetValue, ControlNameId(index), value);
    ReleaseControl(index);
    return result;
  }
  SetControlValue(index, value);
  UpdateControlView(index, value);
  return 0;
}

int32_t CProcess::OffsetControlValue(int32_t index, int32_t delta) {
  int32_t current = 0;
  GetControlValue(index, &current);
  // Example: a current value of 2147483600 plus a delta of 100 gives 2147483647 rather than a
  // negative value.
  return SaturatingAdd(current, delta);
}

int32_t CProcess::IncrementControlValueFromHost(int32_t index, int32_t delta) {
  SetControlValueFromHost(index, OffsetControlValue(index, delta));
  return 0;
}

int32_t CProcess::GetControlObjectValue(int32_t index, int32_t* value) {
  // An invalid index falls back to GetControlValue, which reports 0.
  if (!controls.IsValidIndex(index)) return GetControlValue(index, value);
  if (value) *value = controls.At(index)->GetValue();
  return 0;
}

int32_t CProcess::SetControlObjectValue(int32_t index, int32_t value) {
  if (controls.IsValidIndex(index)) controls.At(index)->SetValue(value);
  return 0;
}

int32_t CProcess::GetMasterBypass(uint8_t* on) {
  return Put(on, 0);
}

int32_t CProcess::Selector52(int32_t a, uint8_t* out) {
  return Put(out, 0);
}

int32_t CProcess::GetControlForRole(int32_t mask, int32_t* index) {
  // index stays 0 unless the type's roles share a bit with the mask; then the master bypass
  // control, 0 by default, is reported. The capability query's result is returned either way.
  if (index) *index = 0;
  if (!processType) return 0;
  int32_t roles = 0;
  const int32_t result = processType->QueryCapability(21, &roles);
  if ((roles & mask) != 0) GetMasterBypassControl(index);
  return result;
}

int32_t CProcess::GetNumMeters(int32_t* count) {
  return Put(count, 0);
}

int32_t CProcess::GetMeterValues(int32_t count, int32_t* values) {
  // Zero-fills count entries; a negative count writes none.
  if (values) std::fill(values, values + std::max(count, 0), 0);
  return 0;
}

int32_t CProcess::GetNumChunks(int32_t* count) {
  return Put(count, 0);
}

int32_t CProcess::GetChunkID(int32_t index, uint32_t* chunkId) {
  // By default there are no chunks, so every chunk query answers kErrWrongChunk.
  if (chunkId) *chunkId = 0x20202020;
  return kErrWrongChunk;
}

int32_t CProcess::GetChunkName(uint32_t chunkId, uint8_t* name) {
  if (name) name[0] = 0;
  return kErrWrongChunk;
}

int32_t CProcess::GetChunkSize(uint32_t chunkId, int32_t* size) {
  if (size) *size = 0;
  return kErrWrongChunk;
}

int32_t CProcess::CompareChunk(SQemPlugInChunk* chunk, uint8_t* equal) {
  return Put(equal, 0);
}

int32_t CProcess::GetControlChangeCount(int32_t* count) {
  // count is left untouched while the counter is negative, as it is after wrapping past the
  // largest int32_t.
  if (count && controlChangeCount >= 0) *count = controlChangeCount;
  return 0;
}

int32_t CProcess::GetLatencySamples(int16_t* samples) {
  return Put(samples, 0);
}

int32_t CProcess::GetLatency(int32_t* samples) {
  // Widens the 16-bit latency from GetLatencySamples, so overriding that method changes both
  // answers.
  int16_t latency = 0;
  const int32_t result = GetLatencySamples(&latency);
  if (samples) *samples = latency;
  return result;
}

// Stores the host value, calls ControlValueChanged, then echoes a current-value token to SDS. The
// change counter rises even for an invalid index; it counts through uint32_t, so 2147483647 wraps
// to -2147483648.
int32_t CProcess::SetControlValue(int32_t index, int32_t value) {
  int32_t result = 0;
  if (controls.IsValidIndex(index)) {
    controls.At(index)->SetHostValue(value);
    ControlValueChanged(index);
    if (SDSRuns() && HasSDSArrays()) result = DispatchValueToken(kTokenCurrentValue, ControlNameId(index), value);
  }
  controlChangeCount = int32_t(uint32_t(controlChangeCount) + 1u);
  return result;
}

int32_t CProcess::IncrementControlValue(int32_t index, int32_t delta) {
  SetControlValue(index, OffsetControlValue(index, delta));
  return 0;
}

int32_t CProcess::GetControlAttribute1(int32_t index, int32_t* value) {
  return Put(value, controls.IsValidIndex(index) ? controls.At(index)->GetAttribute1() : 0);
}

int32_t CProcess::IsControlContinuous(int32_t index, int32_t* value) {
  // An invalid index reports continuous (1).
  return Put(value, controls.IsValidIndex(index) ? controls.At(index)->IsContinuous() : 1);
}

int32_t CProcess::GetControlAttribute2(int32_t index, int32_t* value) {
  return Put(value, controls.IsValidIndex(index) ? controls.At(index)->GetAttribute2() : 0);
}

int32_t CProcess::GetSDSNameID(int32_t* id) {
  return Put(id, processSDSNameId);
}

int32_t CProcess::GetControlSDSNameID(int32_t index, int32_t* id) {
  return Put(id, ControlNameId(index));
}

int32_t CProcess::GetControlValueText(int32_t index, int32_t value, char* text, int32_t length) {
  if (!text) return 0;
  // Lengths above 99 lose 100 before clamping: 163 becomes 63 and 120 becomes 20. For an invalid
  // index the fallback yields an empty text.
  if (length > 99) length -= 100;
  length = std::clamp(length, 0, kHostTextMax);
  text[0] = 0;
  if (controls.IsValidIndex(index)) {
    controls.At(index)->ValueToText(text, length, value);
    return 0;
  }
  uint8_t pstr[256] = {};
  ControlValueToText(index, value, pstr, length);
  const std::string_view view = PStrView(pstr);
  CopyCString(text, std::string(view).c_str(), length);
  return 0;
}

int32_t CProcess::GetControlHighlight(int32_t index, int16_t* on, int16_t* colour) {
  // Both outputs report 0 when there is no view half.
  int16_t shown = 0, shade = 0;
  if (viewHalf) viewHalf->GetControlHighlight(index, &shown, &shade);
  Put(on, shown);
  return Put(colour, shade);
}

int32_t CProcess::GetControlAtPoint(Point where, int32_t* index) {
  int32_t found = 0;
  if (viewHalf) viewHalf->GetControlAtPoint(where, &found);
  return Put(index, found);
}

void CProcess::GetBaseName(uint8_t* text) {
  PStrAssign(text, "Plug-Ins/Undefined BaseName");
}

int32_t CProcess::SetAuxValue(int32_t a, int32_t b) {
  auxValue = b;
  return 0;
}

int32_t CProcess::GetControlID(int32_t index, uint32_t* id) {
  // A valid index gives the control's own ID; otherwise the view half is asked, and if it finds
  // nothing the id stays KovaFourCC("NONE") and kErrControlIndex is returned.
  if (id) *id = KovaFourCC("NONE");
  if (controls.IsValidIndex(index)) {
    if (id) *id = controls.At(index)->GetID();
    return 0;
  }
  uint32_t found = 0;
  if (viewHalf && viewHalf->FindControlViewID(index, &found)) return Put(id, found);
  return kErrControlIndex;
}

int32_t CProcess::SetPageTableValue(int32_t value) {
  pageTableValue = value;
  return 0;
}

int32_t CProcess::GetPlugInSpec(SQemPlugInSpec* out) {
  // The spec is copied byte for byte in both directions.
  if (out) std::memcpy(out, &spec, sizeof spec);
  return 0;
}

int32_t CProcess::SetPlugInSpec(SQemPlugInSpec* in) {
  if (in) std::memcpy(&spec, in, sizeof spec);
  return 0;
}

int32_t CProcess::Selector141(int32_t a, int32_t b, int32_t* out) {
  return Put(out, 0);
}

int32_t CProcess::Selector142(int32_t a, int32_t b, int32_t* out) {
  return Put(out, 0);
}

int32_t CProcess::Selector172(int32_t* out) {
  return Put(out, 0);
}

const uint8_t* CProcess::GetPageTable(uint32_t code) {
  return processType ? processType->GetPageTable(code) : nullptr;
}

size_t CProcess::GetPageTableLength(uint32_t code) {
  // The type's cache keeps the resource data followed by two zero bytes (a page size of 0).
  return processType ? processType->GetPageTableLength(code) : kUnknownPageTableLength;
}

int32_t CProcess::GetPageTableCount(uint32_t code, int16_t pageSize) {
  // Each page-table query builds a view over the type's cached data and length; without a process
  // type the data is null and the length is kUnknownPageTableLength.
  return PageTableCount(PageTableView{GetPageTable(code), GetPageTableLength(code)}, pageSize);
}

int32_t CProcess::GetPageTableEntry(uint32_t code, int16_t pageSize, int16_t page, int16_t entry) {
  return PageTableEntry(PageTableView{GetPageTable(code), GetPageTableLength(code)}, pageSize, page, entry);
}

int32_t CProcess::HasPageTableSize(uint32_t code, int16_t pageSize) {
  return PageTableHasSize(PageTableView{GetPageTable(code), GetPageTableLength(code)}, pageSize);
}

int16_t CProcess::GetNumInputsOrThrow() {
  int16_t count = 0;
  // Any nonzero result from GetNumInputs throws instead of returning a count.
  ThrowIfNonZero(GetNumInputs(&count));
  return count;
}

int16_t CProcess::GetNumOutputsOrThrow() {
  int16_t count = 0;
  ThrowIfNonZero(GetNumOutputs(&count));
  return count;
}

}  // namespace hostlib
