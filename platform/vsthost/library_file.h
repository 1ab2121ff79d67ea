// Opening a library file with dlopen for a host: the plug-in libraries of our VST host and the
// modules of our KOVA host go through the same checks and tell the same reasons.
#pragma once

#include <filesystem>
#include <string>

namespace vsthost {

// dlopen(RTLD_NOW | RTLD_LOCAL) of the file named; a name without a folder is a file in the current
// one, never a search of the system's library path. Null on failure, with "PATH: why" in error: no
// such file, a folder or other non-file, a file that is not a complete shared library for this
// machine (elf_check.h), or what the loader found wrong, in our words.
void* openLibraryFile(const std::filesystem::path& path, std::string& error);

}  // namespace vsthost
