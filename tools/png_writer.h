// Writes a kit image to a PNG file, 8-bit RGBA, for the tools that show painted pictures.
#pragma once

#include <filesystem>

#include "platform/kit/image.h"

namespace tools {

// False when the file cannot be created or libpng fails; a half-written file may be left behind.
bool writePng(const std::filesystem::path& path, const kit::Image& image);

}  // namespace tools
