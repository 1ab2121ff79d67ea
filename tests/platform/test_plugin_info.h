// What the test plug-in library declares about itself, shared by the library and the tests that
// load it.
#pragma once

#include <array>
#include <string_view>

#include "platform/vst2/aeffect.h"

namespace testplugin {

constexpr VstInt32 kUniqueId = fourCharCode('E', 'm', 'T', 'p');
constexpr VstInt32 kVendorVersion = 1234;
constexpr VstInt32 kNumInputs = 2;
constexpr VstInt32 kNumOutputs = 2;
constexpr std::string_view kEffectName = "Emberline Test Plug-in";
constexpr std::string_view kVendor = "VOQ-tonesmith";
constexpr std::string_view kProduct = "Emberline Test";

// Set to any value to make the effect's constructor throw after it has talked to the host.
constexpr const char* kThrowVariable = "EMBERLINE_TEST_PLUGIN_THROW";

// Gain (2 x value) on every channel; polarity of the second channel flips at 0.5.
enum Parameter : VstInt32 { kGain, kInvertRight, kNumParams };

// Both names are longer than the 63 characters a host buffer holds.
constexpr std::array<std::string_view, kNumParams> kParameterNames{
    "Output gain applied to every channel after the whole processing chain has run",
    "Polarity of the right channel, inverted when switched on, for checking the mono sum",
};
constexpr std::array<float, kNumParams> kDefaults{0.5f, 0.0f};

constexpr std::array<std::string_view, 3> kProgramNames{
    "Init",
    "Warm",
    "A program whose name runs on far beyond every bound that a host buffer of the interface has",
};

// Chunks start with a tag saying what they hold; a bank chunk also carries the current program.
constexpr VstInt32 kBankChunkTag = fourCharCode('E', 'm', 'B', 'k');
constexpr VstInt32 kPresetChunkTag = fourCharCode('E', 'm', 'P', 'r');

// The editor's rectangle: top, left, bottom, right.
constexpr ERect kEditorRect{0, 0, 120, 300};

}  // namespace testplugin
