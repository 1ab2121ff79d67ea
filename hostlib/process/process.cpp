#include "hostlib/process/process.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "hostlib/core/module_state.h"
#include "hostlib/core/process_type.h"
#include "hostlib/core/pstring.h"

namespace hostlib {

namespace {

// Signed saturation: the sum of two 32-bit values clamped to the 32-bit range.
int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = int64_t(a) + int64_t(b);
  return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void CopyCString(char* dst, const char* src, int32_t length) {
  if (!dst || length <= 0) return;
  const size_t n = std::min<size_t>(std::strlen(src), size_t(length));
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

}  // namespace

CProcess::CProcess() {
  if (CProcessGroupInterface* group = ModuleGroup()) {
    sampleRate = group->GetSampleRate();
    timeCodeA = group->GetTimeCodeA();
    timeCodeB = group->GetTimeCodeB();
  }
}

CProcess::~CProcess() = default;

void CProcess::Init() {}
void CProcess::Uninit() {}

int32_t CProcess::DoIdleEvent(EventRecord* event) {
  Idle();
  return 0;
}

int32_t CProcess::ViewKeyDown(EventRecord* event, uint8_t* handled) {
  if (handled) *handled = 0;
  return 0;
}

int32_t CProcess::SetSampleRate(int32_t rate) {
  sampleRate = rate;
  return 0;
}

int32_t CProcess::SetTimeCodeInfo(int32_t a, int32_t b) {
  timeCodeA = a;
  timeCodeB = b;
  return 0;
}

int32_t CProcess::SetNumInputs(int16_t count) {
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
  if (connected) *connected = 1;
  return 0;
}

int32_t CProcess::IsOutputFree(int32_t index, uint8_t* free) {
  if (free) *free = 0;
  return 0;
}

int32_t CProcess::IsOutputConnected(int32_t index, uint8_t* connected) {
  if (connected) *connected = 0;
  return 0;
}

int32_t CProcess::GetNumControls(int16_t* count) {
  if (count) *count = int16_t(controls.Count());
  return 0;
}

int32_t CProcess::GetMasterBypassControl(int32_t* index) {
  if (index) *index = 0;
  return 0;
}

int32_t CProcess::GetControlFlag(int32_t index, int16_t* flag) {
  if (flag) *flag = controls.IsValidIndex(index) ? controls.At(index)->GetFlag() : 0;
  return 0;
}

int32_t CProcess::GetControlNumSteps(int32_t index, int32_t* steps) {
  if (steps) *steps = controls.IsValidIndex(index) ? controls.At(index)->GetNumSteps() : 0;
  return 0;
}

int32_t CProcess::TextToControlValue(int32_t index, int32_t* value, const char* text) {
  if (!controls.IsValidIndex(index)) return 0;
  return ResultOf([&] { return controls.At(index)->TextToValue(text, value); });
}

int32_t CProcess::IsValidControlChar(int32_t index, char c, uint8_t* valid) {
  if (valid) *valid = controls.IsValidIndex(index) && controls.At(index)->IsValidChar(c) ? 1 : 0;
  return 0;
}

int32_t CProcess::ControlValueToText(int32_t index, int32_t value, uint8_t* text, int32_t length) {
  if (!text) return 0;
  text[0] = 0;
  if (!controls.IsValidIndex(index)) return 0;
  char buffer[256] = {};
  controls.At(index)->ValueToText(value, buffer, std::clamp(length, 0, 255));
  PStrAssign(text, buffer, std::clamp(length, 0, 255) + 1);
  return 0;
}

int32_t CProcess::GetControlName(int32_t index, char* name) {
  if (!name) return 0;
  name[0] = 0;
  if (controls.IsValidIndex(index)) controls.At(index)->GetName(name, 31, KovaFourCC("QcTL"));
  return 0;
}

int32_t CProcess::GetControlNameOfSize(int32_t index, char* name, int32_t length, uint32_t code, int16_t* out) {
  if (out) *out = 0;
  if (!name) return 0;
  length = std::clamp(length, 0, 255);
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
  if (value) *value = controls.IsValidIndex(index) ? controls.At(index)->GetHostValue() : 0;
  return 0;
}

int32_t CProcess::SetControlValueFromHost(int32_t index, int32_t value) {
  if (!controls.IsValidIndex(index)) return 0;
  SetControlValue(index, value);
  UpdateControlView(index, value);
  return 0;
}

int32_t CProcess::IncrementControlValueFromHost(int32_t index, int32_t delta) {
  int32_t current = 0;
  GetControlValue(index, &current);
  SetControlValueFromHost(index, SaturatingAdd(current, delta));
  return 0;
}

int32_t CProcess::GetControlObjectValue(int32_t index, int32_t* value) {
  if (!controls.IsValidIndex(index)) return GetControlValue(index, value);
  if (value) *value = controls.At(index)->GetObjectValue();
  return 0;
}

int32_t CProcess::SetControlObjectValue(int32_t index, int32_t value) {
  if (controls.IsValidIndex(index)) controls.At(index)->SetObjectValue(value);
  return 0;
}

int32_t CProcess::GetMasterBypass(uint8_t* on) {
  if (on) *on = 0;
  return 0;
}

int32_t CProcess::Selector52(int32_t a, uint8_t* out) {
  if (out) *out = 0;
  return 0;
}

int32_t CProcess::GetControlForRole(int32_t mask, int32_t* index) {
  if (index) *index = 0;
  return 0;
}

int32_t CProcess::GetNumMeters(int32_t* count) {
  if (count) *count = 0;
  return 0;
}

int32_t CProcess::GetMeterValues(int32_t count, int32_t* values) {
  if (values) std::fill(values, values + std::max(count, 0), 0);
  return 0;
}

int32_t CProcess::GetNumChunks(int32_t* count) {
  if (count) *count = 0;
  return 0;
}

int32_t CProcess::GetChunkID(int32_t index, uint32_t* chunkId) {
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
  if (equal) *equal = 0;
  return 0;
}

int32_t CProcess::GetControlChangeCount(int32_t* count) {
  if (count && controlChangeCount >= 0) *count = controlChangeCount;
  return 0;
}

int32_t CProcess::GetLatencySamples(int16_t* samples) {
  if (samples) *samples = 0;
  return 0;
}

int32_t CProcess::GetLatency(int32_t* samples) {
  int16_t latency = 0;
  const int32_t result = GetLatencySamples(&latency);
  if (samples) *samples = latency;
  return result;
}

int32_t CProcess::SetControlValue(int32_t index, int32_t value) {
  if (controls.IsValidIndex(index)) {
    controls.At(index)->SetHostValue(value);
    ControlValueChanged(index);
  }
  controlChangeCount = int32_t(uint32_t(controlChangeCount) + 1u);
  return 0;
}

int32_t CProcess::IncrementControlValue(int32_t index, int32_t delta) {
  int32_t current = 0;
  GetControlValue(index, &current);
  SetControlValue(index, SaturatingAdd(current, delta));
  return 0;
}

int32_t CProcess::GetControlAttribute1(int32_t index, int32_t* value) {
  if (value) *value = controls.IsValidIndex(index) ? controls.At(index)->GetAttribute1() : 0;
  return 0;
}

int32_t CProcess::IsControlContinuous(int32_t index, int32_t* value) {
  if (value) *value = controls.IsValidIndex(index) ? controls.At(index)->IsContinuous() : 1;
  return 0;
}

int32_t CProcess::GetControlAttribute2(int32_t index, int32_t* value) {
  if (value) *value = controls.IsValidIndex(index) ? controls.At(index)->GetAttribute2() : 0;
  return 0;
}

int32_t CProcess::GetSDSNameID(int32_t* id) {
  if (id) *id = processSDSNameId;
  return 0;
}

int32_t CProcess::GetControlSDSNameID(int32_t index, int32_t* id) {
  if (id) *id = 0;
  return 0;
}

int32_t CProcess::GetControlValueText(int32_t index, int32_t value, char* text, int32_t length) {
  if (!text) return 0;
  if (length > 99) length -= 100;
  length = std::clamp(length, 0, 255);
  text[0] = 0;
  if (controls.IsValidIndex(index)) {
    controls.At(index)->ValueToText(value, text, length);
    return 0;
  }
  uint8_t pstr[256] = {};
  ControlValueToText(index, value, pstr, length);
  const std::string_view view = PStrView(pstr);
  CopyCString(text, std::string(view).c_str(), length);
  return 0;
}

int32_t CProcess::GetControlHighlight(int32_t index, int16_t* on, int16_t* colour) {
  if (on) *on = 0;
  if (colour) *colour = 0;
  return 0;
}

int32_t CProcess::GetControlAtPoint(Point where, int32_t* index) {
  if (index) *index = 0;
  return 0;
}

void CProcess::GetBaseName(uint8_t* text) {
  PStrAssign(text, "Plug-Ins/Undefined BaseName");
}

int32_t CProcess::SetAuxValue(int32_t a, int32_t b) {
  auxValue = b;
  return 0;
}

int32_t CProcess::GetControlID(int32_t index, uint32_t* id) {
  if (id) *id = KovaFourCC("NONE");
  if (!controls.IsValidIndex(index)) return kErrControlIndex;
  if (id) *id = controls.At(index)->GetID();
  return 0;
}

int32_t CProcess::SetPageTableValue(int32_t value) {
  pageTableValue = value;
  return 0;
}

int32_t CProcess::GetPlugInSpec(SQemPlugInSpec* out) {
  if (out) std::memcpy(out, &spec, sizeof spec);
  return 0;
}

int32_t CProcess::SetPlugInSpec(SQemPlugInSpec* in) {
  if (in) std::memcpy(&spec, in, sizeof spec);
  return 0;
}

int32_t CProcess::Selector141(int32_t a, int32_t b, int32_t* out) {
  if (out) *out = 0;
  return 0;
}

int32_t CProcess::Selector142(int32_t a, int32_t b, int32_t* out) {
  if (out) *out = 0;
  return 0;
}

int32_t CProcess::Selector172(int32_t* out) {
  if (out) *out = 0;
  return 0;
}

const uint8_t* CProcess::GetPageTable(uint32_t code) {
  return processType ? processType->GetPageTable(code) : nullptr;
}

int16_t CProcess::GetNumInputsOrThrow() {
  int16_t count = 0;
  ThrowIfNonZero(GetNumInputs(&count));
  return count;
}

int16_t CProcess::GetNumOutputsOrThrow() {
  int16_t count = 0;
  ThrowIfNonZero(GetNumOutputs(&count));
  return count;
}

}  // namespace hostlib
