/*
 * Adapts an effect's controls, meters, chunks and bypass to the host's selector calls, and for
 * host-rendered instances also its connection tables and render calls. Init reads channel counts,
 * stem formats and the side-chain input from the effect type, lets PreInit declare meters, then
 * sizes the meter arrays before the base Init. Chunk calls share one parser: the host asks for the
 * controls chunk's size, which builds and caches it, before it fetches the chunk, and setting or
 * comparing a chunk parses it back and matches entries to controls by ID. The master bypass
 * control is left out of saved chunks and is skipped on restore.
 */
#include "hostlib/process/effect_process.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "hostlib/core/conversions.h"
#include "hostlib/core/effect_group.h"
#include "hostlib/core/process_type.h"
#include "hostlib/core/pstring.h"
#include "hostlib/core/tmx_error.h"
#include "hostlib/process/legacy_plugin.h"
#include "hostlib/process/plugin_control.h"
#include "platform/kova/zellext.h"

namespace hostlib {

namespace {

// Writes an out argument the host may have left null; answers success.
template <class T, class V>
int32_t Put(T* out, V value) {
  // Answers success even when the out argument is null, so callers can return this directly.
  if (out != nullptr) *out = static_cast<T>(value);
  return 0;
}

constexpr uint32_t kMidiChunkId = 0x6D696469;  // 'midi'
constexpr uint32_t kBlankChunkId = 0x20202020;
constexpr int32_t kValueTextWidth = 255;

// A control ID as an entry name: four characters, most significant first, up to the first zero.
std::string EntryName(uint32_t id) {
  // Example: 0x41420043 gives "AB"; the zero third byte ends the name, and the trailing byte is
  // dropped.
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((id >> shift) & 0xFF);
    if (c == '\0') break;
    name += c;
  }
  return name;
}

std::string ValueText(const CPluginControl& control, int32_t value) {
  // One extra byte past the width the control is told it may write.
  char text[kValueTextWidth + 1];
  control.ValueToText(text, kValueTextWidth, value);
  return text;
}

}  // namespace

CEffectProcess::CEffectProcess() {
  // Registered first, so the controls chunk is the first chunk record; its size here is never
  // read, because GetChunkSize answers the controls chunk from the parser.
  AddChunk(kControlsChunkId, kControlsChunkName, -152);
}

CEffectProcess::~CEffectProcess() = default;

void CEffectProcess::AddChunk(uint32_t chunkId, const std::string& name, int32_t size) {
  // Records and sizes are parallel vectors: entry i of each describes the same chunk.
  chunkRecords.push_back({chunkId, name});
  chunkSizes.push_back(size);
  // Only chunks other than the controls and 'midi' ones turn on the size lookup in GetChunkSize.
  if (chunkId != kControlsChunkId && chunkId != kMidiChunkId) hasCustomChunks = 1;
}

bool CEffectProcess::SetMasterBypassControl(int32_t index) {
  // Stored even when it is rejected, so the bypass calls still use this index.
  masterBypassControl = index;
  if (!IsValidControlIndex(index)) return false;
  const auto* discrete = dynamic_cast<const CPluginControl_Discrete*>(ControlAt(index));
  if (discrete == nullptr || discrete->GetID() == 0) return false;
  // An excluded ID gets no entry in BuildControlsChunk and lowers controlsInChunk in Init.
  excludedControlIds.insert(discrete->GetID());
  return true;
}

bool CEffectProcess::IsMasterBypassed() const {
  // The upper half of the stored range counts as bypassed; an invalid index never does.
  return IsValidControlIndex(masterBypassControl) && ControlAt(masterBypassControl)->GetHostValue() >= 0;
}

void CEffectProcess::AddMeter(const std::string& name, EMeterType type, EMeterOrientation orientation) {
  auto meter = std::make_unique<MeterObject>();
  meter->name = name;
  meter->type = type;
  meter->orientation = orientation;
  meterReader.AddMeter(std::move(meter));
  // Counted here so Init can size the value and clip arrays to match.
  ++meterCount;
}

void CEffectProcess::BuildControlsChunk() {
  // Cleared first so a rebuild replaces the entries instead of adding to them.
  parser.Clear();
  // Controls are numbered from 1; a control that is neither continuous nor discrete gets no entry.
  for (int32_t index = 1; index <= ControlCount(); ++index) {
    const CPluginControl* control = ControlAt(index);
    if (excludedControlIds.count(control->GetID()) != 0) continue;
    if (const auto* continuous = dynamic_cast<const CPluginControl_Continuous*>(control)) {
      parser.AddDouble(EntryName(control->GetID()), continuous->GetCurrentDouble());
    } else if (const auto* discrete = dynamic_cast<const CPluginControl_Discrete*>(control)) {
      parser.AddLong(EntryName(control->GetID()), discrete->GetCurrentIndex());
    }
  }
}

void CEffectProcess::Init() {
  // Each query updates its field only on success, so a failed query leaves the earlier value in
  // place.
  if (CProcessType* type = GetProcessType()) {
    int16_t count = 0;
    if (type->GetInputChannelCount(-1, &count) == 0) numInputs = count;
    if (type->GetOutputChannelCount(-1, &count) == 0) numOutputs = count;
    int32_t kind = 0;
    if (type->GetTypeKind(&kind) == 0) processKind = kind;
    // Filled with the same defaults as the member, so a failed query keeps -100 in every slot.
    SQemPlugInStemFormats formats{{-100, -100, -100}};
    if (type->GetStemFormats(&formats) == 0)
      std::copy(std::begin(formats.format), std::end(formats.format), stemFormats);
    int32_t sideChain = 0;
    // Only a positive answer is kept; zero or negative leaves no side-chain input.
    if (type->QueryCapability(5, &sideChain) == 0 && sideChain > 0) sideChainInput = sideChain;
  }
  meterReader.Bind(this);
  // Runs after Bind and before the arrays are sized, so meters added in PreInit are counted.
  PreInit();
  if (meterCount > 0) {
    meterValues.assign(static_cast<size_t>(meterCount), 0);
    meterClips.assign(static_cast<size_t>(meterCount), 0);
  }
  CDSPProcess::Init();
  // Taken after the base Init; example: 5 controls with 1 excluded ID gives 4. Zero or less hides
  // the controls chunk from GetNumChunks and GetChunkID.
  controlsInChunk = ControlCount() - static_cast<int32_t>(excludedControlIds.size());
}

int32_t CEffectProcess::ViewKeyDown(EventRecord* event, uint8_t* handled) {
  uint8_t used = 0;
  CDSPProcess::ViewKeyDown(event, &used);
  // The effect's own key handler is asked only when the base class did not use the key.
  if (used == 0) used = HandleKey(event) ? 1 : 0;
  if (handled != nullptr) *handled = used;
  return 0;
}

int32_t CEffectProcess::SetMasterBypass(uint8_t on) {
  // Index 0 means no bypass control, and the call succeeds without doing anything.
  if (masterBypassControl == 0) return 0;
  return SetControlValueFromHost(masterBypassControl, on != 0 ? kControlMax : kControlMin);
}

int32_t CEffectProcess::GetNumInputs(int16_t* count) {
  return Put(count, numInputs);
}

int32_t CEffectProcess::GetNumOutputs(int16_t* count) {
  return Put(count, numOutputs);
}

int32_t CEffectProcess::GetMasterBypassControl(int32_t* index) {
  return Put(index, masterBypassControl);
}

int32_t CEffectProcess::GetMasterBypass(uint8_t* on) {
  // Cleared first, so a null index or no bypass control answers "off".
  if (on != nullptr) *on = 0;
  if (masterBypassControl == 0) return 0;
  int32_t value = kControlMin;
  const int32_t result = GetControlValue(masterBypassControl, &value);
  // Uses the same >= 0 test as IsMasterBypassed, so both report the same state.
  if (on != nullptr) *on = IsValidControlIndex(masterBypassControl) && value >= 0 ? 1 : 0;
  return result;
}

int32_t CEffectProcess::GetNumMeters(int32_t* count) {
  return Put(count, meterReader.GetNumMeters());
}

int32_t CEffectProcess::GetMeterValues(int32_t index, int32_t* value) {
  meterReader.Read('e', meterValues.data(), meterClips.data(), index, value, false);
  return 0;
}

int32_t CEffectProcess::GetMeterOrientation(int32_t index, EMeterOrientation* orientation) {
  const MeterObject* meter = meterReader.GetMeter(index);
  if (orientation != nullptr) *orientation = meter != nullptr ? meter->orientation : kMeterOrientationDefault;
  return 0;
}

int32_t CEffectProcess::GetNumMetersOfType(EMeterType type, int32_t* count) {
  return Put(count, meterReader.GetNumMetersOfType(type));
}

int32_t CEffectProcess::GetMeterIndexOfType(EMeterType type, int32_t n, int32_t* index) {
  return Put(index, meterReader.GetMeterIndexOfType(type, n));
}

int32_t CEffectProcess::GetClipState(uint8_t* clipped) {
  // Latched: once a clip is seen, later calls answer 1 without reading the meters until
  // ClearClips.
  uint8_t out = clipLatch;
  if (out == 0) {
    meterReader.Read('e', meterValues.data(), meterClips.data(), -1, nullptr, false);
    out = std::any_of(meterClips.begin(), meterClips.end(), [](uint8_t c) { return c != 0; }) ? 1 : 0;
    clipLatch = out;
  }
  if (clipped != nullptr) *clipped = out;
  return 0;
}

int32_t CEffectProcess::ClearClips() {
  // Reads with the clear flag set, then drops the latch so the next GetClipState reads afresh.
  meterReader.Read('e', meterValues.data(), meterClips.data(), -1, nullptr, true);
  clipLatch = 0;
  return 0;
}

int32_t CEffectProcess::GetNumChunks(int32_t* count) {
  // Example: the controls record plus two added chunks is 3 records; with controlsInChunk at 0 the
  // answer is 2.
  return Put(count, static_cast<int32_t>(chunkRecords.size()) - (controlsInChunk <= 0 ? 1 : 0));
}

int32_t CEffectProcess::GetChunkID(int32_t index, uint32_t* chunkId) {
  int32_t position = 0;
  for (const ChunkRecord& record : chunkRecords) {
    // A hidden controls chunk takes no position, so the numbers stay contiguous; example: records
    // [controls, A, B] with it hidden map index 1 to A.
    if (record.id == kControlsChunkId && controlsInChunk <= 0) continue;
    if (++position == index) {
      if (chunkId != nullptr) *chunkId = record.id;
      return 0;
    }
  }
  // An index out of range writes a placeholder ID as well as answering the error.
  if (chunkId != nullptr) *chunkId = kBlankChunkId;
  return kErrWrongChunk;
}

int32_t CEffectProcess::GetChunkName(uint32_t chunkId, uint8_t* name) {
  if (name == nullptr) return 0;
  std::string text;
  for (const ChunkRecord& record : chunkRecords) {
    // With duplicate IDs the last record wins; an unknown ID gives an empty name.
    if (record.id == chunkId) text = record.name;
  }
  PStrAssign(name, text, kPStrCapacity32);
  return 0;
}

int32_t CEffectProcess::GetChunkSize(uint32_t chunkId, int32_t* size) {
  if (chunkId == kControlsChunkId) {
    // Built and cached on the first request only, so later size answers keep that first size even
    // if control values have changed.
    if (controlsChunkSize == 0) {
      BuildControlsChunk();
      controlsChunkSize = parser.GetChunkSize();
    }
    if (size != nullptr) *size = controlsChunkSize;
    return 0;
  }
  if (hasCustomChunks != 0) {
    for (size_t i = 0; i < chunkRecords.size(); ++i) {
      if (chunkRecords[i].id != chunkId) continue;
      // Each added chunk's declared size plus the header; example: declared 100 gives 100 +
      // kChunkHeaderBytes.
      if (size != nullptr) *size = chunkSizes[i] + static_cast<int32_t>(kChunkHeaderBytes);
      return 0;
    }
  }
  // Unknown IDs, and added chunks while no custom chunk was registered, answer size 0 with the
  // error.
  if (size != nullptr) *size = 0;
  return kErrWrongChunk;
}

int32_t CEffectProcess::GetChunk(uint32_t chunkId, SQemPlugInChunk* chunk) {
  if (chunkId != kControlsChunkId) return kErrWrongChunk;
  if (chunk == nullptr) return kErrNullOutArgument;
  // The host sizes the chunk from its size request; without one it cannot have made room for it.
  if (controlsChunkSize == 0) return kErrWrongChunk;
  // Rebuilt from current values; if they now need more than the size the host was given, the write
  // is refused rather than made.
  BuildControlsChunk();
  if (parser.GetChunkSize() > controlsChunkSize) return kErrWrongChunk;
  return parser.Write(reinterpret_cast<uint8_t*>(chunk));
}

bool CEffectProcess::ParseChunkData(const SQemPlugInChunk* chunk) {
  return parser.Read(reinterpret_cast<const uint8_t*>(chunk));
}

int32_t CEffectProcess::SetChunk(uint32_t chunkId, SQemPlugInChunk* chunk) {
  if (chunkId != kControlsChunkId || chunk == nullptr) return 0;
  // A malformed chunk reads as empty: every control keeps its value.
  if (!ParseChunkData(chunk)) return 0;
  for (int32_t index = 1; index <= ControlCount(); ++index) {
    // The bypass is never restored from a chunk, so loading settings cannot switch it.
    if (index == masterBypassControl) continue;
    // A control that cannot take its entry keeps its value; the ones after it still take theirs.
    ResultOf([&] { return ApplyControlFromChunk(index, false); });
  }
  // Answers success whatever the controls accepted.
  return 0;
}

std::optional<int32_t> CEffectProcess::TakeChunkValue(const CPluginControl& control) {
  const std::string name = EntryName(control.GetID());
  if (const auto* continuous = dynamic_cast<const CPluginControl_Continuous*>(&control)) {
    double stored = 0.0;
    // A NaN entry counts as missing, so the control keeps its value.
    if (!parser.TakeDouble(name, &stored) || std::isnan(stored)) return std::nullopt;
    return continuous->DoubleToValue(stored);
  }
  if (const auto* discrete = dynamic_cast<const CPluginControl_Discrete*>(&control)) {
    int32_t stored = 0;
    if (!parser.TakeLong(name, &stored)) return std::nullopt;
    // The stored index is mapped into the control's 32-bit range through its min and max.
    return IndexToControl(stored, discrete->GetMin(), discrete->GetMax());
  }
  return std::nullopt;
}

int32_t CEffectProcess::ApplyControlFromChunk(int32_t index, bool direct) {
  // An invalid index is not an error here: nothing is set.
  if (!IsValidControlIndex(index)) return 0;
  const CPluginControl* control = ControlAt(index);
  if (dynamic_cast<const CPluginControl_Continuous*>(control) == nullptr &&
      dynamic_cast<const CPluginControl_Discrete*>(control) == nullptr)
    return kErrUnexpected;
  const std::optional<int32_t> value = TakeChunkValue(*control);
  if (!value) return 0;
  // direct picks the plain setter; the chunk path from SetChunk passes false and goes through the
  // host setter.
  return direct ? SetControlValue(index, *value) : SetControlValueFromHost(index, *value);
}

int32_t CEffectProcess::CompareChunk(SQemPlugInChunk* chunk, uint8_t* equal) {
  if (equal == nullptr || chunk == nullptr) return 0;
  // Only the controls chunk is compared; any other ID is reported equal.
  if (chunk->chunkId != kControlsChunkId) {
    *equal = 1;
    return 0;
  }
  *equal = 0;
  ParseChunkData(chunk);
  // The entries are matched to the controls exactly as setting the chunk would match them.
  for (int32_t index = 1; index <= ControlCount(); ++index) {
    if (index == masterBypassControl) continue;
    const CPluginControl* control = ControlAt(index);
    const std::optional<int32_t> stored = TakeChunkValue(*control);
    if (!stored) continue;
    if (const auto* continuous = dynamic_cast<const CPluginControl_Continuous*>(control)) {
      // Continuous values count as equal when they show the same text.
      const int32_t current = continuous->DoubleToValue(continuous->GetCurrentDouble());
      if (ValueText(*control, *stored) != ValueText(*control, current)) return 0;
    } else if (const auto* discrete = dynamic_cast<const CPluginControl_Discrete*>(control)) {
      // Both sides go through IndexToControl, so they compare in the same mapped range.
      if (*stored != IndexToControl(discrete->GetCurrentIndex(), discrete->GetMin(), discrete->GetMax())) return 0;
    }
  }
  *equal = 1;
  return 0;
}

void CEffectProcess::GetBaseName(uint8_t* text) {
  if (text == nullptr) return;
  // An empty Pascal string first, so no type or no effect group leaves the name empty.
  text[0] = 0;
  CProcessType* type = GetProcessType();
  if (auto* group = type != nullptr ? dynamic_cast<CEffectGroup*>(type->Group()) : nullptr) group->GetBaseName(text);
}

int32_t CEffectProcess::GetInfoString(int32_t key, uint8_t* text) {
  if (text == nullptr) return 0;
  std::string found;
  for (const auto& [infoKey, infoText] : infoStrings) {
    // With duplicate keys the last entry wins; an unknown key gives an empty string.
    if (infoKey == key) found = infoText;
  }
  PStrAssign(text, found, kPStrCapacity32);
  return 0;
}

int32_t CEffectProcess::GetNumAuxOutputStems(int32_t* count) {
  return Put(count, stems.GetNumStems());
}

int32_t CEffectProcess::GetAuxOutputStemInfo(int32_t index, SQemPlugInStemInfo* info) {
  stems.CopyStemInfo(index, info);
  return 0;
}

CEffectProcessOL::CEffectProcessOL() = default;

CEffectProcessOL::~CEffectProcessOL() {
  // Rendering stops before the adaptor object can be deleted.
  StopRendering();
  // Only kind 3 deletes the adaptor; for other kinds the pointer is just cleared.
  if (processKind == 3) delete adaptorPlugIn;
  adaptorPlugIn = nullptr;
}

SQemConnection* CEffectProcessOL::GetInputConnection(int32_t port) const {
  return port >= 0 && port < kMaxOfflinePorts ? inputs[port] : nullptr;
}

SQemConnection* CEffectProcessOL::GetOutputConnection(int32_t port) const {
  return port >= 0 && port < kMaxOfflinePorts ? outputs[port] : nullptr;
}

int32_t CEffectProcessOL::CreateAdaptorPlugIn(uint32_t manufacturer, uint32_t product, uint32_t type,
                                              KovaToken groupToken, int32_t instanceId) {
  const SPlugInSpecification specification{manufacturer, product, type, groupToken,
                                           static_cast<uintptr_t>(static_cast<intptr_t>(instanceId))};
  CAdaptorPlugIn* created = nullptr;
  try {
    created = new CAdaptorPlugIn(specification, this, inputs, outputs);
  } catch (...) {
    // On failure the exception becomes an error code and adaptorPlugIn keeps its old value.
    return CurrentExceptionCode();
  }
  adaptorPlugIn = created;
  // Published only after it is stored, so the object is already reachable through AdaptorPlugIn.
  adaptorPlugIn->Publish();
  return 0;
}

void CEffectProcessOL::Init() {
  CEffectProcess::Init();
  // PostInit sees a fully initialised base process.
  PostInit();
}

void CEffectProcessOL::Uninit() {
  // The engine may be inside a render on its own thread: let it finish before anything goes.
  StopRendering();
  CEffectProcess::Uninit();
}

namespace {
bool IsPort(int32_t index) {
  // Ports are numbered from 1 here; the tables are 0-based, so slot index - 1 holds port index.
  return index >= 1 && index <= kMaxOfflinePorts;
}
}  // namespace

int32_t CEffectProcessOL::IsSlotConnected(SQemConnection* const* table, int32_t index, uint8_t* connected) const {
  // Auxiliary channels share the tables without the rules.
  if (IsPort(index) && IsAuxChannel(index)) return Put(connected, table[index - 1] != nullptr);
  return ConnectionRules::IsConnected(table, kMaxOfflinePorts, index, connected);
}

int32_t CEffectProcessOL::IsInputConnected(int32_t index, uint8_t* connected) {
  return IsSlotConnected(inputs, index, connected);
}

int32_t CEffectProcessOL::IsOutputFree(int32_t index, uint8_t* free) {
  // An auxiliary output always answers free.
  if (IsPort(index) && IsAuxChannel(index)) return Put(free, 1);
  return ConnectionRules::IsFree(outputs, kMaxOfflinePorts, index, free);
}

int32_t CEffectProcessOL::IsOutputConnected(int32_t index, uint8_t* connected) {
  return IsSlotConnected(outputs, index, connected);
}

int32_t CEffectProcessOL::ConnectInput(int32_t index, void* connection) {
  // The side-chain hook runs before the connection is made and whatever the result.
  if (sideChainInput > 0 && index == sideChainInput) SideChainConnected();
  auto* record = static_cast<SQemConnection*>(connection);
  if (IsPort(index) && IsAuxChannel(index)) {
    // Auxiliary slots are overwritten with no in-use check.
    inputs[index - 1] = record;
    return 0;
  }
  return ConnectionRules::Connect(inputs, kMaxOfflinePorts, index, record, kErrInputInUse);
}

int32_t CEffectProcessOL::DisconnectInput(int32_t index) {
  if (sideChainInput > 0 && index == sideChainInput) SideChainDisconnected();
  if (IsPort(index) && IsAuxChannel(index)) {
    inputs[index - 1] = nullptr;
    return 0;
  }
  return ConnectionRules::Disconnect(inputs, kMaxOfflinePorts, index);
}

int32_t CEffectProcessOL::ConnectOutput(int32_t index, void* connection) {
  auto* record = static_cast<SQemConnection*>(connection);
  if (IsPort(index) && IsAuxChannel(index)) {
    outputs[index - 1] = record;
    return 0;
  }
  return ConnectionRules::Connect(outputs, kMaxOfflinePorts, index, record, kErrOutputInUse);
}

int32_t CEffectProcessOL::DisconnectOutput(int32_t index) {
  if (IsPort(index) && IsAuxChannel(index)) {
    outputs[index - 1] = nullptr;
    return 0;
  }
  return ConnectionRules::Disconnect(outputs, kMaxOfflinePorts, index);
}

int32_t CEffectProcessOL::GetLatencySamples(int16_t* samples) {
  return Put(samples, 0);
}

int32_t CEffectProcessOL::GetOfflineFormat(int16_t, int16_t, void* format) {
  if (auto* record = static_cast<SQemOfflineFormat*>(format)) {
    // The same fixed values CheckOfflineFormat accepts.
    record->field[0] = 1;
    record->field[1] = 2;
    record->field[2] = 1;
    record->sampleRate = 44100.0f;
  }
  return 0;
}

int32_t CEffectProcessOL::CheckOfflineFormat(int16_t, int16_t, void* format) {
  const auto* record = static_cast<const SQemOfflineFormat*>(format);
  if (record != nullptr && record->field[0] == 1 && record->field[1] == 2 && record->field[2] == 1 &&
      record->sampleRate != 0.0f)
    return 0;
  return kErrOfflineFormat;
}

int32_t CEffectProcessOL::ResetOfflinePass() {
  const SQemConnection* first = inputs[0];
  // Without a first input there is no timing to copy, and the call still succeeds.
  if (first == nullptr) return 0;
  // Clamped to the table size even when numOutputs is larger.
  for (int32_t j = 0; j < std::min<int32_t>(numOutputs, kMaxOfflinePorts); ++j) {
    if (SQemConnection* output = outputs[j])
      std::copy(std::begin(first->timing), std::end(first->timing), output->timing);
  }
  return 0;
}

int32_t CEffectProcessOL::Selector104(int32_t* samples) {
  const int32_t rendered = RenderAlternate(GetBypass());
  // Adds to the caller's count rather than replacing it, so the caller must start it.
  if (samples != nullptr) *samples += rendered;
  return 0;
}

int32_t CEffectProcessOL::RenderAudio(int32_t* samples) {
  // A failed BeginRender skips EndRender.
  if (!BeginRender()) return kErrMissingObject;
  const int32_t rendered = Render(GetBypass());
  // Paired with the successful BeginRender before the count is reported.
  EndRender();
  if (samples != nullptr) *samples += rendered;
  return 0;
}

int32_t CEffectProcessOL::SetControlValue(int32_t index, int32_t value) {
  // The render reads the bypass from the control's stored value itself (GetBypass), so the
  // renders, selector 51 and the on/off text can never disagree.
  return CEffectProcess::SetControlValue(index, value);
}

int32_t CEffectProcessOL::GetInfoString(int32_t key, uint8_t* text) {
  if (key != 5) return CEffectProcess::GetInfoString(key, text);
  if (text == nullptr) return 0;
  // Zero-filled, so the copied text always has a terminator after it.
  char plain[257] = {};
  // The Pascal text the host passes is given to GetTextInfo as a C string and written back in
  // place.
  std::memcpy(plain, text + 1, text[0]);
  const int32_t result = GetTextInfo(plain);
  // Caps the answer at 255 characters so it fits a Pascal string.
  plain[255] = '\0';
  PStrAssign(text, plain, std::max<int32_t>(kPStrCapacity32, text[0] + 1));
  return result;
}

}  // namespace hostlib
