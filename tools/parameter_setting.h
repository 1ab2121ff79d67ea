// "--set INDEX=VALUE": one normalised parameter value given on the command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/vst2/aeffect.h"

namespace vsthostcli {

struct ParameterSetting {
  VstInt32 index = 0;
  float value = 0.0f;
};

// The index is a whole number from 0, the value a number from 0 to 1 with a point for decimals
// whatever the locale. Whether the index exists is for the plug-in to tell.
std::optional<ParameterSetting> parseParameterSetting(std::string_view text, std::string& error);

}  // namespace vsthostcli
