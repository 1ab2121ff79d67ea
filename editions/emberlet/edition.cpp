/*
 * Holds the thirteen factory programs, each a name and 22 normalised values, copies them once into
 * the preset system's own table type, and gives the preset system one configuration with the
 * unique id, the counts, the settings key and that table.
 */
#include "editions/emberlet/edition.h"

namespace emberlet {

// Index order: Process, -, Stereo-Mono, Link, Speed, ReleaseMul, Drive, -, -, LowAdjust, -, HighAdjust,
// Knee, Output, Meters, MeterScale, MeterDelay, - (17), - (18..21).
const std::array<FactoryProgramValues, kNumPrograms> kFactoryPrograms{{
    {"Default", {1, 0, 1, 1, 1, 0.5f, 0.5f, 0, 0.5f, 0.5f, 1, 0.5f, 0, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
    {"Guitar Track",
     {1, 0, 1, 0, 0.472f, 0.35f, 0.8f, 0, 0.5f, 0.5f, 0.3f, 0.75f, 0.75f, 0.4984f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
    {"Clean Guitar Track",
     {1, 0, 1, 0, 1, 0.31f, 0.625f, 0, 0.575f, 0.35f, 0.825f, 0.58f, 0.155f, 0.4984f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
    {"HeavyRythmGuitar Trk",
     {1, 0, 1, 0, 0.7f, 1, 0.54f, 0, 0.5f, 0.35f, 0.67f, 0.65f, 0.18f, 0.4984f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
    {"Lead Guitar 1 Track",
     {1, 0, 1, 0, 1, 0.31f, 0.58f, 0, 0.575f, 0.35f, 0.825f, 0.52f, 0.09f, 0.4984f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
    {"Lead Guitar 2 Track",
     {1, 0, 1, 0, 1, 0.22f, 0.58f, 0, 0.575f, 0.475f, 0.825f, 0.52f, 0.09f, 0.4984f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
    {"Vintage Guitar Trk",
     {1, 0, 1, 0, 0.145f, 0.35f, 0.75f, 0, 0.85f, 0.75f, 0.75f, 0.25f, 0.125f, 0.4984f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
    {"Bass Line Track",
     {1, 0, 1, 0, 0.28f, 0.45f, 0.72f, 0, 0.6f, 0.665f, 0.5f, 0.5f, 0.45f, 0.4984f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
    {"Funky Bass Drum Trk",
     {1, 0, 1, 0, 0.682f, 0.82f, 0.72f, 0, 0.5f, 0.665f, 0.5f, 0.5f, 0.082f, 0.4984f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
    {"Snare Drum Track",
     {1, 0, 1, 0, 0, 0.5f, 0.675f, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.3f, 0.4984f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
    {"Track Tape Slow",
     {1, 0, 1, 0, 0.25f, 0.5f, 0.5f, 0, 0.1f, 0.4f, 0.8f, 0.42f, 0.2f, 0.4984f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
    {"Track Tape Normal",
     {1, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0, 0.15f, 0.42f, 0.9f, 0.42f, 0.25f, 0.4984f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
    {"Track Tape Fast",
     {1, 0, 1, 0, 0.75f, 0.5f, 0.5f, 0, 0.2f, 0.42f, 1, 0.45f, 0.25f, 0.4984f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
}};

namespace {

// Built once by an immediately invoked lambda, so the preset system gets its own record type
// without repeating every name and value by hand.
const std::array<presets::FactoryProgram, kNumPrograms> kPresetTable = [] {
  std::array<presets::FactoryProgram, kNumPrograms> table{};
  // Both arrays have kNumPrograms entries, so k stays in range. Each entry takes the name pointer
  // and the 22 values of the program at the same position.
  for (int k = 0; k < kNumPrograms; ++k) table[k] = {kFactoryPrograms[k].name, kFactoryPrograms[k].values};
  return table;
}();

}  // namespace

const presets::PresetConfig& editionPresets() {
  // fourCharCode packs the four characters into one id. The host gets the same id through
  // setUniqueID in the effect's constructor.
  static const presets::PresetConfig kConfig{.uniqueId = fourCharCode('V', 'q', 'E', 't'),
                                             .numParams = kNumParams,
                                             .numPrograms = kNumPrograms,
                                             .registryKey = "Emberlet10",
                                             .factoryPrograms = kPresetTable};
  // A function-local static, so every call returns the same object, built on the first call.
  return kConfig;
}

}  // namespace emberlet
