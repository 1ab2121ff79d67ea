// What the adapter tells a hosted VST 2 plug-in about itself as a host.
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/vst2/aeffect.h"

namespace adapter {

inline constexpr VstIntPtr kHostVersion = 2;
inline constexpr std::string_view kHostVendor = "VOQtonesmith";
inline constexpr std::string_view kHostProduct = "Vst2Kova";
// Answered to request 35, the number the adapter has always answered its vendor version on.
inline constexpr VstIntPtr kHostVendorVersion = 1;
// Before a plug-in is bound to its shim (inside its entry and effOpen).
inline constexpr VstIntPtr kUnloadedSampleRate = 44100;
inline constexpr VstIntPtr kUnloadedBlockSize = 1024;

// The capabilities, in the order they are compared; anything else is answered 0.
inline constexpr std::array<std::pair<std::string_view, VstIntPtr>, 13> kHostCanDo{{
    {"sendVstEvents", 1},
    {"sendVstMidiEvent", 1},
    {"sendVstTimeInfo", 1},
    {"receiveVstEvents", 0},
    {"receiveVstMidiEvent", 0},
    {"receiveVstTimeInfo", 0},
    {"reportConnectionChanges", 0},
    {"acceptIOChanges", 0},
    {"sizeWindow", 1},
    {"asyncProcessing", 0},
    {"offline", 0},
    {"supplyIdle", 1},
    {"supportShell", 0},
}};

constexpr VstIntPtr canDoAnswer(std::string_view capability) noexcept {
  for (const auto& [name, answer] : kHostCanDo)
    if (name == capability) return answer;
  return 0;
}

}  // namespace adapter
