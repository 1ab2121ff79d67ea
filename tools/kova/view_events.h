// The events of kova-host view: --click X,Y, --drag X,Y,DX,DY and --key CODE, in port coordinates
// of the instance's view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kova/kova_types.h"
#include "tools/command_line.h"

namespace kovahostcli {

struct ViewEvent {
  enum class Kind { Click, Drag, Key } kind = Kind::Click;
  int16_t x = 0;
  int16_t y = 0;
  int16_t dx = 0;
  int16_t dy = 0;
  uint8_t code = 0;
};

// Clicks, then drags, then keys, each in the order given. Nothing, with the reason in error, on a
// malformed value.
std::optional<std::vector<ViewEvent>> readViewEvents(const vsthostcli::CommandLine& line, std::string& error);

// Scripts the mouse for the event (pressed at the point, moved, released) and answers the host's
// event record for it.
EventRecord PrepareViewEvent(const ViewEvent& event);

}  // namespace kovahostcli
