// kova-host editor: an instance's editor opened in an X11 window of ours, its pixels saved.
#pragma once

#include <ostream>
#include <string_view>

#include "tools/kova/commands.h"

namespace kovahostcli {

int runEditor(const CommandLine& line, std::ostream& out, std::ostream& err);
extern const std::string_view kEditorOptions[3];  // open, type, rate

}  // namespace kovahostcli
