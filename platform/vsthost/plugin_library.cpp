#include "platform/vsthost/plugin_library.h"

#include <dlfcn.h>

#include <array>
#include <system_error>

#include "platform/vsthost/elf_check.h"

namespace vsthost {

namespace {

// In the order hosts look for them: the 2.4 name first, then the one older hosts use.
constexpr std::array<const char*, 2> kEntryNames{"VSTPluginMain", "main"};

// dlopen searches the system's library folders for a name without a slash; the name of a plug-in
// file always means that file.
std::filesystem::path withFolder(const std::filesystem::path& path) {
  return path.native().find('/') == std::string::npos ? "./" / path : path;
}

// Why the path cannot be a plug-in library before dlopen is asked, empty when it may be one.
std::string notALibrary(const std::filesystem::path& path) {
  std::error_code failure;
  const std::filesystem::file_status status = std::filesystem::status(path, failure);
  if (status.type() == std::filesystem::file_type::not_found) return "no such file";
  if (failure) return failure.message();
  if (std::filesystem::is_directory(status)) return "this is a folder, not a plug-in library file";
  if (!std::filesystem::is_regular_file(status)) return "this is not a regular file, so not a plug-in library";
  return elfLibraryProblem(path);
}

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::filesystem::path& path, std::string& error) {
  const std::filesystem::path file = withFolder(path);
  if (const std::string reason = notALibrary(file); !reason.empty()) {
    error = path.string() + ": " + reason;
    return nullptr;
  }
  ::dlerror();
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    // The loader's text names the file already.
    error = (reason != nullptr ? std::string(reason) : path.string()) + " (not a plug-in library the loader can open)";
    return nullptr;
  }
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(handle, path));
}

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
