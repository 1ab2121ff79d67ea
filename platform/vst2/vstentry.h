// The library entry of a plug-in. Each plug-in library links exactly one definition of
// createEffectInstance; vstentry.cpp exports it to hosts as VSTPluginMain and main.
#pragma once

#include "platform/vst2/audioeffect.h"

// Creates the library's effect for a host, or answers null. Called only after the host has answered
// its version request with a non-zero version.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);

// The common body of both exports: version check, creation, and no exception across the C boundary.
AEffect* vstPluginEntry(audioMasterCallback audioMaster) noexcept;
