// Whether a file can be handed to the loader at all. The loader maps a library's segments as the
// headers describe them and trusts the file to hold them: a library cut short (an interrupted copy)
// maps pages past its end, and touching them kills the process with SIGBUS. So before a plug-in
// library is opened, its ELF header must name a shared object for this machine and every loadable
// segment's bytes must lie inside the file.
#pragma once

#include <filesystem>
#include <string>

namespace vsthost {

// Empty when the file is a complete ELF shared object for this machine; otherwise why it is not,
// in words for the user.
std::string elfLibraryProblem(const std::filesystem::path& path);

}  // namespace vsthost
