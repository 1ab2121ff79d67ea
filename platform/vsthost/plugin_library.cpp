/*
 * Wraps one dlopen handle. open() leaves every check to openLibraryFile and wraps only a handle it
 * got back. The destructor closes that handle. entry() and entryName() walk the same name list in
 * the same order, so entryName() names the export that entry() returned.
 */
#include "platform/vsthost/plugin_library.h"

#include <dlfcn.h>

#include <array>

#include "platform/vsthost/library_file.h"

namespace vsthost {

namespace {

// In the order hosts look for them: the 2.4 name first, then the one older hosts use.
constexpr std::array<const char*, 2> kEntryNames{"VSTPluginMain", "main"};

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::filesystem::path& path, std::string& error) {
  void* handle = openLibraryFile(path, error);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(handle, path));
}

// Host::close resets its PluginLibrary only after effClose and unbinding, so the library's code
// outlives the record it made.
PluginLibrary::~PluginLibrary() {
  ::dlclose(handle);
}

void* PluginLibrary::symbol(const char* name) const noexcept {
  return ::dlsym(handle, name);
}

PluginEntryProc PluginLibrary::entry() const noexcept {
  for (const char* name : kEntryNames)
    if (void* found = symbol(name)) return reinterpret_cast<PluginEntryProc>(found);
  return nullptr;
}

std::string_view PluginLibrary::entryName() const noexcept {
  for (const char* name : kEntryNames)
    if (symbol(name) != nullptr) return name;
  return {};
}

}  // namespace vsthost
