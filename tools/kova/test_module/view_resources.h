// The test module's editor: a dialog whose items describe a view of every kind the library builds
// (plates, static and value texts, a slider, a dial, a text popup, a radio group as an on/off
// button, a picture, a view popup with its own dialog, a native check box and an icon), bound to
// the test module's controls by their IDs, with the pictures, icon and patterns they draw.
#pragma once

#include <vector>

#include "platform/kova/rsr_format.h"

namespace kovatestmodule {

std::vector<RsrResource> ViewResources();

}  // namespace kovatestmodule
