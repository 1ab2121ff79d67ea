// A KOVA module opened with dlopen. Opening runs the module's attach (its library constructor),
// which registers its open and close procedures with the engine library; closing runs its detach.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace kovahost {

class ModuleLibrary {
 public:
  // Opened as our VST host opens a plug-in library (platform/vsthost/library_file.h), with the same
  // checks; on failure answers nothing and puts "PATH: why" into error.
  static std::unique_ptr<ModuleLibrary> open(const std::filesystem::path& path, std::string& error);

  ~ModuleLibrary();
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  // Null when the module does not export the name.
  void* symbol(const char* name) const noexcept;
  template <typename Function>
  Function function(const char* name) const noexcept {
    return reinterpret_cast<Function>(symbol(name));
  }
  const std::filesystem::path& path() const noexcept { return modulePath; }

 private:
  ModuleLibrary(void* handle, std::filesystem::path path) noexcept : handle(handle), modulePath(std::move(path)) {}

  void* handle;
  std::filesystem::path modulePath;
};

}  // namespace kovahost
