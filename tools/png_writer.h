// Writes a kit image to a PNG file, 8-bit RGBA, for the tools that show painted pictures.
#pragma once

#include <filesystem>

#include "platform/kit/image.h"

namespace tools {

// Written beside the file and renamed into place once complete; false when the file cannot be
// created or libpng fails, and then nothing is left under either name.
bool writePng(const std::filesystem::path& path, const kit::Image& image);

}  // namespace tools
