// Test control of the DSP-card library stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kova/klp.h"

KOVA_EXPORT void KlpTestReset();
// What InitSADriver answers (0 by default).
KOVA_EXPORT void KlpTestSetDriverStartResult(int16_t result);
KOVA_EXPORT int32_t KlpTestDriverStartCount();
// Texts printed through KlpPrintf.
KOVA_EXPORT std::vector<std::string> KlpTestPrinted();
