/*
 * Parses the "INDEX=VALUE" of one --set option into a ParameterSetting, and names the whole option
 * in every error.
 */
#include "tools/parameter_setting.h"

#include "tools/command_line.h"

namespace vsthostcli {

std::optional<ParameterSetting> parseParameterSetting(std::string_view text, std::string& error) {
  const std::string given = "--set " + std::string(text);
  // Splits at the first '=': "3=0.5" gives index 3 and value 0.5. Text with no '=' is refused
  // before any number is read.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    error = given + ": expected INDEX=VALUE";
    return std::nullopt;
  }
  const auto index = parseNumber<VstInt32>(text.substr(0, equals));
  if (!index || *index < 0) {
    error = given + ": the index must be a whole number from 0";
    return std::nullopt;
  }
  const auto value = parseNumber<float>(text.substr(equals + 1));
  // Written so that NaN fails too.
  if (!value || !(*value >= 0.0f && *value <= 1.0f)) {
    error = given + ": the value must be a number from 0 to 1 (normalised, with a point for decimals)";
    return std::nullopt;
  }
  return ParameterSetting{*index, *value};
}

}  // namespace vsthostcli
