/*
 * Wraps a dlopen handle: opening goes through the VST host's library opener, symbols are looked up
 * with dlsym, and destruction calls dlclose on the handle.
 */
#include "platform/kovahost/module_library.h"

#include <dlfcn.h>

#include "platform/vsthost/library_file.h"

namespace kovahost {

std::unique_ptr<ModuleLibrary> ModuleLibrary::open(const std::filesystem::path& path, std::string& error) {
  void* handle = vsthost::openLibraryFile(path, error);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<ModuleLibrary>(new ModuleLibrary(handle, path));
}

ModuleLibrary::~ModuleLibrary() { ::dlclose(handle); }

void* ModuleLibrary::symbol(const char* name) const noexcept { return ::dlsym(handle, name); }

}  // namespace kovahost
