// A plug-in library opened with dlopen and its entry point. Closing the library is the last thing a
// host does: every record the library created must already be gone.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/vst2/aeffect.h"

namespace vsthost {

extern "C" {
using PluginEntryProc = AEffect* (*)(audioMasterCallback);
}

class PluginLibrary {
 public:
  // Opens the library file as openLibraryFile does (library_file.h); on failure answers nothing and
  // puts the reason into error.
  static std::unique_ptr<PluginLibrary> open(const std::filesystem::path& path, std::string& error);

  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // VSTPluginMain, else the older "main"; null when the library exports neither.
  PluginEntryProc entry() const noexcept;
  // The name of the export entry() found, empty when none.
  std::string_view entryName() const noexcept;

  void* symbol(const char* name) const noexcept;
  const std::filesystem::path& path() const noexcept { return libraryPath; }

 private:
  PluginLibrary(void* handle, std::filesystem::path path) noexcept : handle(handle), libraryPath(std::move(path)) {}

  void* handle;
  std::filesystem::path libraryPath;
};

}  // namespace vsthost
