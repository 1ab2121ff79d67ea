#include "platform/kovahost/module_library.h"

#include <dlfcn.h>

namespace kovahost {

std::unique_ptr<ModuleLibrary> ModuleLibrary::open(const std::filesystem::path& path, std::string& error) {
  ::dlerror();
  // A bare file name would make dlopen search the library path instead of opening the file named.
  const std::filesystem::path named = path.has_parent_path() ? path : std::filesystem::path(".") / path;
  void* handle = ::dlopen(named.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    error = reason != nullptr ? reason : "cannot open " + path.string();
    return nullptr;
  }
  return std::unique_ptr<ModuleLibrary>(new ModuleLibrary(handle, path));
}

ModuleLibrary::~ModuleLibrary() { ::dlclose(handle); }

void* ModuleLibrary::symbol(const char* name) const noexcept { return ::dlsym(handle, name); }

}  // namespace kovahost
