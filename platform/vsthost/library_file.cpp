#include "platform/vsthost/library_file.h"

#include <dlfcn.h>

#include <string_view>
#include <system_error>

#include "platform/files/missing_file.h"
#include "platform/vsthost/elf_check.h"

namespace vsthost {

namespace {

// dlopen searches the system's library folders for a name without a slash; the name of a library
// file always means that file.
std::filesystem::path withFolder(const std::filesystem::path& path) {
  return path.native().find('/') == std::string::npos ? "./" / path : path;
}

// Why the path cannot be a library before dlopen is asked, empty when it may be one.
std::string notALibrary(const std::filesystem::path& path) {
  if (std::string missing = files::missingFileReason(path, "plug-in library file"); !missing.empty()) return missing;
  std::error_code failure;
  const std::filesystem::file_status status = std::filesystem::status(path, failure);
  if (failure) return failure.message();
  if (!std::filesystem::is_regular_file(status)) return "this is not a regular file, so not a plug-in library";
  return elfLibraryProblem(path);
}

// The loader's text starts with the file it was given ("./x.so: undefined symbol: f"); the reason is
// what follows. A library the file needs keeps its name ("libdep.so: cannot open shared object
// file: ..."), since that is the reason.
std::string loaderReason(const char* text, const std::filesystem::path& file) {
  if (text == nullptr) return "the loader refused it without a reason";
  std::string_view reason(text);
  const std::string named = file.string() + ": ";
  if (reason.starts_with(named)) reason.remove_prefix(named.size());
  return "the loader refused it: " + std::string(reason);
}

}  // namespace

void* openLibraryFile(const std::filesystem::path& path, std::string& error) {
  const std::filesystem::path file = withFolder(path);
  if (const std::string reason = notALibrary(file); !reason.empty()) {
    error = path.string() + ": " + reason;
    return nullptr;
  }
  ::dlerror();
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) error = path.string() + ": " + loaderReason(::dlerror(), file);
  return handle;
}

}  // namespace vsthost
