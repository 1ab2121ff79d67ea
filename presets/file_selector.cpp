/*
 * Gives the FileSelector interface its defaulted virtual destructor, out of line.
 */
#include "presets/file_selector.h"

namespace presets {

FileSelector::~FileSelector() = default;

}  // namespace presets
