/*
 * Implements the effect plug-in group and its types on top of the DSP group and DSP type. The
 * group keeps the manufacturer and product names and ids, builds a cached base path from them,
 * stamps and checks the manufacturer id on chunks, and answers capability queries from a set of
 * handled selectors before it falls back to the DSP group. Each CEffectType keeps its ids, stem
 * formats, channel counts, option set and per-family card options, answers type queries from them,
 * and gets its instances from a creation callback. CEffectTypeKOVA also builds an adaptor plug-in
 * for each new instance and deletes the instance when that fails.
 */
#include "hostlib/core/effect_group.h"

#include <algorithm>
#include <charconv>

#include "hostlib/core/conversions.h"
#include "hostlib/core/module_state.h"
#include "hostlib/core/pstring.h"
#include "hostlib/core/tmx_error.h"
#include "hostlib/process/dsp.h"
#include "hostlib/process/effect_process.h"

namespace hostlib {

namespace {

constexpr int32_t kErrNotEffectType = -77;

// The selector and option sets store void* elements, so integers are widened through intptr_t.
// Adding and lookup must use the same conversion.
void* AsElement(int32_t value) {
  return reinterpret_cast<void*>(intptr_t(value));
}

// n is clamped to 0..255, plus one: 31 gives 32, -5 gives 1 and 300 gives 256.
int32_t NameCapacity(int16_t n) {
  return std::clamp<int32_t>(n, 0, 255) + 1;
}

}  // namespace

CEffectGroup::CEffectGroup() = default;
CEffectGroup::~CEffectGroup() = default;

int32_t CEffectGroup::Init() {
  return CDSPProcessGroup::Init();
}

// Clearing baseName makes GetBaseName rebuild the path with the new name on its next call.
void CEffectGroup::SetManufacturer(const std::string& name, uint32_t id) {
  manufacturerName = name;
  manufacturerId = id;
  baseName.clear();
}

void CEffectGroup::SetProduct(const std::string& name, int32_t index) {
  productName = name;
  productIndex = index;
  baseName.clear();
}

void CEffectGroup::AddHandledSelector(int32_t selector) {
  handledSelectors.Add(AsElement(selector));
}

void CEffectGroup::AddEffectType(CEffectType* type) {
  // Kind 3 types get the group's token address before they join. CEffectTypeKOVA::CreateInstance
  // reads the token through it.
  if (type && type->Kind() == 3) type->SetGroupTokenAddress(GroupTokenAddress());
  AddProcessType(type);
}

// The path is built once and cached until a setter clears it. With manufacturer Maker, product
// Verb and index 2 it reads Plug-Ins/Maker/Verb/2, each name cut by PickNameLine at 127. The
// 16-byte buffer holds any int32 in decimal.
void CEffectGroup::GetBaseName(uint8_t* out) {
  if (baseName.empty()) {
    char index[16];
    const auto end = std::to_chars(index, index + sizeof index, productIndex).ptr;
    baseName = "Plug-Ins/" + std::string(PickNameLine(manufacturerName, 127)) + "/" +
               std::string(PickNameLine(productName, 127)) + "/" + std::string(index, end);
  }
  PStrAssign(out, baseName);
}

// The group name comes from the manufacturer; GetGroupNameC below gives the product name.
int32_t CEffectGroup::GetGroupName(int16_t n, uint8_t* name) {
  if (!name) return kErrNullOutArgument;
  PStrAssign(name, PickNameLine(manufacturerName, std::clamp<int32_t>(n, 0, 255)), NameCapacity(n));
  return 0;
}

int32_t CEffectGroup::GetGroupNameC(uint8_t* out, int16_t n) {
  if (!out) return kErrNullOutArgument;
  PStrAssign(out, PickNameLine(productName, std::clamp<int32_t>(n, 0, 255)), NameCapacity(n));
  return 0;
}

int32_t CEffectGroup::GetTypeIDs(uint32_t t, uint32_t* manufacturer, uint32_t* product, uint32_t* type) {
  // A type that is not an effect type gives kErrNotEffectType. The manufacturer id comes from the
  // group and the other two ids from the type.
  auto* effectType = dynamic_cast<CEffectType*>(GetTypeOrThrow(t));
  if (!effectType) return kErrNotEffectType;
  if (type) *type = effectType->TypeId();
  if (product) *product = effectType->ProductId();
  if (manufacturer) *manufacturer = manufacturerId;
  return 0;
}

int32_t CEffectGroup::GetChunk(uint32_t t, int32_t i, uint32_t chunkId, SQemPlugInChunk* chunk) {
  if (!chunk) return kErrNullOutArgument;
  // The version is stamped with the product index and the manufacturer id before the base fills
  // the rest.
  chunk->version = uint32_t(GetProductIndex());
  chunk->manufacturerId = manufacturerId;
  return CDSPProcessGroup::GetChunk(t, i, chunkId, chunk);
}

int32_t CEffectGroup::SetChunk(uint32_t t, int32_t i, uint32_t chunkId, SQemPlugInChunk* chunk) {
  if (!chunk) return kErrNullOutArgument;
  // Chunks from another manufacturer are rejected before the base sees them.
  if (chunk->manufacturerId != manufacturerId) return kErrWrongChunk;
  return CDSPProcessGroup::SetChunk(t, i, chunkId, chunk);
}

int32_t CEffectGroup::CompareChunk(uint32_t t, int32_t i, SQemPlugInChunk* chunk, uint8_t* equal) {
  if (!chunk) return kErrNullOutArgument;
  if (chunk->manufacturerId != manufacturerId) return kErrWrongChunk;
  return CDSPProcessGroup::CompareChunk(t, i, chunk, equal);
}

int32_t CEffectGroup::QueryCapability(uint32_t t, int32_t query, int32_t* answer) {
  if (!answer) return kErrNullOutArgument;
  // Query 28 reads *answer as input: a value equal to the midi code gives 2, anything else 0.
  if (query == 28) {
    *answer = *answer == int32_t(KovaFourCC("midi")) ? 2 : 0;
    return 0;
  }
  // Selectors added through AddHandledSelector answer 1 without reaching the base. All others
  // start at 0 and the base decides.
  if (handledSelectors.Contains(AsElement(query))) {
    *answer = 1;
    return 0;
  }
  *answer = 0;
  return CDSPProcessGroup::QueryCapability(t, query, answer);
}

int32_t CEffectGroup::Selector68(SQemPlugInSpec* spec, int32_t a, int32_t b) {
  if (!spec) return kErrNullOutArgument;
  auto* type = dynamic_cast<CEffectType*>(FindType(spec->typeId));
  if (!type) return kErrNotAvailable;
  int32_t in = a;
  int32_t out = b;
  int32_t kind = type->Kind();
  // a == -3 takes the counts from the type and b as the kind; otherwise a and b are the counts and
  // the type's kind is used. For a 1-in, 2-out type with b=4, the search is for kind 4, in 1, out
  // 2, formats 0 and 1.
  if (a == -3) {
    in = type->InputCount();
    out = type->OutputCount();
    kind = b;
  }
  // Counts outside 1..2 return 0 without a search, leaving spec as it was.
  if (in < 1 || in > 2 || out < 1 || out > 2) return 0;
  return Selector138(spec, kind, in, out, in == 2, out == 2);
}

int32_t CEffectGroup::Selector138(SQemPlugInSpec* spec, int32_t kind, int32_t in, int32_t out, int32_t format0,
                                  int32_t format1) {
  if (!spec || spec->manufacturerId != manufacturerId) return kErrNotAvailable;
  auto* wanted = dynamic_cast<CEffectType*>(FindType(spec->typeId));
  if (!wanted) return kErrNotAvailable;
  const uint32_t family = wanted->FamilyCode();
  // Walks the types in order. spec's type and product ids are overwritten with each effect type
  // visited, so on success they name the match, and on failure the last effect type tried.
  for (CProcessType* candidate : Types()) {
    auto* type = dynamic_cast<CEffectType*>(candidate);
    if (!type) continue;
    spec->typeId = type->TypeId();
    spec->productId = type->ProductId();
    if (type->FamilyCode() != family || type->Kind() != kind) continue;
    if (type->StemFormat(0) != format0 || type->StemFormat(1) != format1) continue;
    // A -1 format matches on channel counts as well.
    if ((format0 == -1 || format1 == -1) && (type->InputCount() != in || type->OutputCount() != out)) continue;
    return 0;
  }
  return kErrNotAvailable;
}

CEffectType::CEffectType(uint32_t typeId, uint32_t productId, int32_t processKind, int32_t query21Value)
    : typeId(typeId), productId(productId), familyCode(KovaFourCC("grID")), query21Value(query21Value) {
  kind = processKind;
  AddOption(7);
}

CEffectType::~CEffectType() = default;

void CEffectType::AddOption(int32_t option) {
  options.Add(AsElement(option));
  // Option 41 brings option 30 with it.
  if (option == 41) options.Add(AsElement(30));
}

bool CEffectType::HasOption(int32_t option) const {
  return options.Contains(AsElement(option));
}

void CEffectType::SetCardOption(int32_t value, int32_t family) {
  switch (family) {
    // Family -1 sets the general option. Families 18 and 21 keep bit 0 and families 26 and 29 keep
    // the low three bits, so 13 stored for 26 reads back 5. Other families are ignored.
    case -1: generalOption = value; break;
    case 18: cardOptions[0] = value & 1; break;
    case 21: cardOptions[1] = value & 1; break;
    case 26: cardOptions[2] = value & 7; break;
    case 29: cardOptions[3] = value & 7; break;
    default: break;
  }
}

std::optional<int32_t> CEffectType::DSPCardOption() const {
  // dspFlag makes the general option win. Otherwise family 29 decides when present, deferring to
  // 26 when its option is 1; then 26, then 21. With none present there is no value.
  if (dspFlag) return generalOption;
  if (IsCardTypePresent(29)) {
    const int32_t option = GetCardOption(29);
    return option == 1 ? GetCardOption(26) : option;
  }
  for (const int32_t family : {26, 21}) {
    if (IsCardTypePresent(family)) return GetCardOption(family);
  }
  return std::nullopt;
}

int32_t CEffectType::GetCardOption(int32_t family) const {
  switch (family) {
    case -1: return generalOption;
    case 18: return cardOptions[0];
    case 21: return cardOptions[1];
    case 26: return cardOptions[2];
    case 29: return cardOptions[3];
    // Unknown families read as 1.
    default: return 1;
  }
}

void CEffectType::SetFormatSelectors(int32_t input, int32_t output, int32_t third) {
  AddOption(29);
  stemFormats[0] = input;
  stemFormats[1] = output;
  stemFormats[2] = third;
  // The counts follow the formats only when both are known; a -1 format keeps the earlier counts.
  if (input != -1 && output != -1) {
    inputCount = StemFormatChannels(input);
    outputCount = StemFormatChannels(output);
  }
}

int32_t CEffectType::GetName(int16_t n, uint8_t* out) {
  if (!out) return kErrNullOutArgument;
  PStrAssign(out, PickNameLine(name, std::clamp<int32_t>(n, 0, 255)), NameCapacity(n));
  return 0;
}

int32_t CEffectType::GetTypeCode(uint32_t* code) {
  if (code) *code = typeId;
  return 0;
}

int32_t CEffectType::GetTypeCodeString(uint8_t* out) {
  // An empty text falls back to the base type string.
  if (typeCodeText.empty()) return CProcessType::GetTypeCodeString(out);
  if (!out) return kErrNullOutArgument;
  PStrAssign(out, typeCodeText);
  return 0;
}

int32_t CEffectType::GetStemFormats(SQemPlugInStemFormats* formats) {
  if (!formats) return kErrNullOutArgument;
  std::copy(std::begin(stemFormats), std::end(stemFormats), formats->format);
  return 0;
}

int32_t CEffectType::GetInputChannelCount(int32_t instanceId, int16_t* count) {
  if (count) *count = int16_t(inputCount);
  return 0;
}

int32_t CEffectType::GetOutputChannelCount(int32_t instanceId, int16_t* count) {
  if (count) *count = int16_t(outputCount);
  return 0;
}

int32_t CEffectType::QueryCapability(int32_t query, int32_t* answer) {
  if (!answer) return kErrNullOutArgument;
  if (query == 21) {
    *answer = query21Value;
  } else if (query == 32) {
    // With no card option, *answer keeps the value the caller passed in.
    if (const auto option = DSPCardOption()) *answer = *option;
  } else if (HasOption(query)) {
    *answer = query == 5 ? inputCount + 1 : 1;
  } else {
    *answer = 0;
  }
  return 0;
}

int32_t CEffectType::Selector15(int32_t instanceId, EventRecord* event) {
  CProcess* process = FindInstance(instanceId);
  // Unknown instances and non-effect instances give different errors.
  if (!process) return kErrUnknownInstance;
  auto* effect = dynamic_cast<CEffectProcess*>(process);
  if (!effect) return kErrNotEffectType;
  return effect->HandleEvent(event);
}

int32_t CEffectType::GetChunk(int32_t instanceId, uint32_t chunkId, SQemPlugInChunk* chunk) {
  if (!chunk) return kErrNullOutArgument;
  chunk->productId = productId;
  chunk->typeId = typeId;
  chunk->chunkId = chunkId;
  // The ids are set and the name emptied before the base adds the chunk data.
  chunk->name[0] = 0;
  return CDSPProcessType::GetChunk(instanceId, chunkId, chunk);
}

int32_t CEffectType::SetChunk(int32_t instanceId, uint32_t chunkId, SQemPlugInChunk* chunk) {
  if (!chunk) return kErrNullOutArgument;
  // Chunks from another product are rejected before the base sees them.
  if (chunk->productId != productId) return kErrWrongChunk;
  return CDSPProcessType::SetChunk(instanceId, chunkId, chunk);
}

int32_t CEffectType::CompareChunk(int32_t instanceId, SQemPlugInChunk* chunk, uint8_t* equal) {
  if (!chunk) return kErrNullOutArgument;
  if (chunk->productId != productId) return kErrWrongChunk;
  return CDSPProcessType::CompareChunk(instanceId, chunk, equal);
}

CDSPProcess* CEffectType::CreateProcessObject() {
  // Null when no callback is set, which makes NewInstance return kErrNullPointer.
  return createCallback ? createCallback() : nullptr;
}

void CEffectTypeKOVA::AddOption(int32_t option) {
  CEffectType::AddOption(option);
  // The KOVA variant adds option 38 along with 41, on top of the 30 the base adds.
  if (option == 41) CEffectType::AddOption(38);
}

int32_t CEffectTypeKOVA::CreateInstance(int32_t* instanceId) {
  const int32_t result = CEffectType::CreateInstance(instanceId);
  // This runs after the base creation and broker registration. A failed cast, id lookup or adaptor
  // creation deletes the instance. A missing token address sends token 0.
  if (result != 0 || !instanceId) return result;
  auto* process = dynamic_cast<CEffectProcessOL*>(FindInstance(*instanceId));
  uint32_t manufacturer = 0, product = 0, type = 0;
  int32_t answer = process ? 0 : kErrNotEffectType;
  if (answer == 0) answer = ResultOf([&] { return Group()->GetTypeIDs(TypeId(), &manufacturer, &product, &type); });
  if (answer == 0) {
    const KovaToken token = groupTokenAddress ? *groupTokenAddress : 0;
    process->SetProcessKind(Kind());
    answer = process->CreateAdaptorPlugIn(manufacturer, product, type, token, *instanceId);
  }
  if (answer != 0) {
    // The instance without its engine object cannot render: it does not stay.
    DeleteInstance(*instanceId);
    *instanceId = 0;
  }
  return answer;
}

}  // namespace hostlib
