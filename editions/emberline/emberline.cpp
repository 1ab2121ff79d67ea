#include "editions/emberline/emberline.h"

#include <algorithm>

#include "editions/emberline2/emberline2.h"

namespace emberline {

using effect::ParamId;

namespace {

// Where this edition places the meanings that do not keep their full-edition index.
struct Placement {
  int index;
  ParamId id;
};
constexpr Placement kPlacements[] = {
    {27, ParamId::Reserved},  {28, ParamId::FineTune},   {31, ParamId::WeqSlot},   {32, ParamId::Long},
    {33, ParamId::Auto},      {34, ParamId::Brickwall},  {35, ParamId::MeterScale}, {36, ParamId::LR},
    {49, ParamId::VuIntegr},  {50, ParamId::VuRefer},    {51, ParamId::PpmIntegr}, {52, ParamId::PpmReturn},
    {53, ParamId::OverIndic}, {54, ParamId::KnobMode},   {65, ParamId::ChannelSelector},
};

constexpr std::array<ParamId, effect::kMaxParamIndex> kParamMap = [] {
  std::array<ParamId, effect::kMaxParamIndex> map{};
  map.fill(ParamId::None);
  // 0..22 follow the order of the meanings, Process to MeterType, as in the full edition.
  for (int i = 0; i <= 22; ++i) map[i] = static_cast<ParamId>(i);
  for (const int i : {23, 24, 25, 26, 29, 30}) map[i] = ParamId::ProgramOnly;
  for (int i = 37; i <= 47; ++i) map[i] = ParamId::ProgramOnly;
  for (const Placement& p : kPlacements) map[p.index] = p.id;
  return map;
}();

constexpr std::array<ParamId, 7> kGlobals{ParamId::Process,  ParamId::MonoStereo, ParamId::Meters,    ParamId::MeterType,
                                          ParamId::Reserved, ParamId::WeqSlot,    ParamId::MeterScale};

constexpr int indexOf(ParamId id) {
  const auto* at = std::find(kParamMap.begin(), kParamMap.end(), id);
  return at == kParamMap.end() ? -1 : static_cast<int>(at - kParamMap.begin());
}

// Values in which this edition's factory programs differ from the full edition's, by program range.
// Under this edition's release law they give the band release multipliers (4 and 0.25) that the full
// edition's values give under its own.
struct ValueOverride {
  int firstProgram;
  int lastProgram;
  ParamId id;
  float value;
};
constexpr std::array<ValueOverride, 2> kOverrides{{
    {7, 12, ParamId::LowRel, 1.0f},
    {7, 12, ParamId::HighRel, 0.0f},
}};

// Index of each of this edition's program values in the full edition's programs, -1 where the full
// edition has no counterpart. Meanings map onto meanings; the slots that live only in the program map
// onto the full edition's in order, and the WEQ slot onto WEQ.
std::array<int, kNumParams> fullEditionSources() {
  const effect::EffectConfig& full = emberline2::config();
  std::array<int, kNumParams> fullProgramOnly;
  fullProgramOnly.fill(-1);
  int fullSlots = 0;
  for (int i = 0; i < full.presets.numParams; ++i)
    if (full.paramAt[i] == ParamId::ProgramOnly) fullProgramOnly[fullSlots++] = i;

  std::array<int, kNumParams> source;
  int ownSlots = 0;
  for (int i = 0; i < kNumParams; ++i) {
    const ParamId id = kParamMap[i];
    if (id == ParamId::ProgramOnly)
      source[i] = fullProgramOnly[ownSlots++];
    else
      source[i] = full.indexOf(id == ParamId::WeqSlot ? ParamId::Weq : id);
    if (source[i] >= full.presets.numParams) source[i] = -1;
  }
  return source;
}

std::array<FactoryProgramValues, kNumPrograms> deriveFactoryPrograms() {
  static_assert(emberline2::kNumPrograms == kNumPrograms);
  const std::array<int, kNumParams> source = fullEditionSources();
  std::array<FactoryProgramValues, kNumPrograms> programs{};
  for (int k = 0; k < kNumPrograms; ++k) {
    const emberline2::FactoryProgramValues& full = emberline2::kFactoryPrograms[k];
    programs[k].name = full.name;
    for (int i = 0; i < kNumParams; ++i) programs[k].values[i] = source[i] < 0 ? 0.0f : full.values[source[i]];
  }
  for (const ValueOverride& o : kOverrides)
    for (int k = o.firstProgram; k <= o.lastProgram; ++k) programs[k].values[indexOf(o.id)] = o.value;
  return programs;
}

const std::array<presets::FactoryProgram, kNumPrograms>& presetTable() {
  static const std::array<presets::FactoryProgram, kNumPrograms> kTable = [] {
    std::array<presets::FactoryProgram, kNumPrograms> table{};
    const auto& programs = factoryPrograms();
    for (int k = 0; k < kNumPrograms; ++k) table[k] = {programs[k].name, programs[k].values};
    return table;
  }();
  return kTable;
}

}  // namespace

const std::array<FactoryProgramValues, kNumPrograms>& factoryPrograms() {
  static const std::array<FactoryProgramValues, kNumPrograms> kPrograms = deriveFactoryPrograms();
  return kPrograms;
}

const effect::EffectConfig& config() {
  static const effect::EffectConfig kConfig{
      .presets = {.uniqueId = fourCharCode('V', 'q', 'E', 'l'),
                  .numParams = kNumParams,
                  .numPrograms = kNumPrograms,
                  .registryKey = "Emberline10",
                  .factoryPrograms = presetTable()},
      .effectName = "VOQ Emberline",
      .productString = "VOQ Emberline - analog saturation & compression emulator",
      .vendorVersion = emberline2::config().vendorVersion,
      .paramAt = kParamMap,
      .globalParams = kGlobals,
      // The same meter preferences as the full edition, read and written in the same order.
      .preferenceLoadOrder = emberline2::config().preferenceLoadOrder,
      .preferenceSaveOrder = emberline2::config().preferenceSaveOrder,
      .bandSaturation = {4.0, 0.5},
      .bandRelease = {16.0, 0.25},
      .bandSaturationDisplaySpanDb = 12.0,
      .hasOversampling = false,
      .monoPassThroughScaled = false,
      .oversamplerLatency = false,
      .latencyBase = {{127, 255, 511}},
      .delayRingLength = {{128, 256, 512}},
      .peakWindowLength = {{64, 128, 256}},
  };
  return kConfig;
}

}  // namespace emberline
