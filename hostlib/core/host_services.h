// Module files and versions, keyboard modifiers and small wrappers over the host's services.
// A module is named by any address inside it (its handle); its file and directory come from
// the dynamic loader. A module's version and copyright live in its resource file (the module's
// path with ".rsr" appended): resource 'VERS' 1 holds four 16-bit little-endian numbers (major,
// minor, release, build), 'VERS' 2 the copyright text and 'VERS' 3 to 7 the other texts of the
// version block (VersionText), in UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kova/kova_types.h"

namespace hostlib {

using ModuleHandle = const void*;

struct VersionNumbers {
  uint16_t major = 0;
  uint16_t minor = 0;
  uint16_t release = 0;
  uint16_t build = 0;
};

// The directory of the module's file, with its trailing separator; a null module means the
// process's executable. "" when the loader does not know the address.
std::string GetModuleDirectory(ModuleHandle module);
std::string GetProcessDirectory();
// The directory of a loaded library by file name; "" when no such library is loaded.
std::string GetModuleDirectoryByName(const std::string& name);
std::string GetModulePath(ModuleHandle module);
// This library's own module.
ModuleHandle OwnModule();

std::string Utf8FromWide(const std::wstring& text);
std::wstring WideFromUtf8(const std::string& text);

// The version resource ('VERS' 1) a module's resource file carries, and its bytes.
inline constexpr uint32_t kVersionResourceType = KovaFourCC("VERS");
inline constexpr int16_t kVersionResourceId = 1;
std::vector<uint8_t> EncodeVersionResource(const VersionNumbers& version);
// Nothing when the bytes are too few to hold the four numbers.
std::optional<VersionNumbers> DecodeVersionResource(const std::vector<uint8_t>& bytes);

// The texts of the version block, each the resource 'VERS' of its number.
enum class VersionText : int16_t {
  LegalCopyright = 2,
  InternalName = 3,
  OriginalFilename = 4,
  ProductName = 5,
  FileVersion = 6,
  ProductVersion = 7,
};
// A text of the version block of a module file; nothing when its resource file lacks it.
std::optional<std::string> GetVersionText(const std::string& path, VersionText text);

bool GetFileVersionNumbers(const std::string& path, VersionNumbers& out);
bool GetModuleVersionNumbers(ModuleHandle module, VersionNumbers& out);
bool GetModuleVersionByName(const std::string& name, VersionNumbers& out);
// Copies at most capacity - 1 characters and a terminator.
bool GetLegalCopyright(const std::string& path, char* out, size_t capacity);
bool GetModuleLegalCopyright(ModuleHandle module, char* out, size_t capacity);
bool GetOwnLegalCopyright(char* out, size_t capacity);
// "%d.%d.%d.%d" of this module's version; "0.0.0.0" without one.
std::string GetOwnVersionString();
std::string FormatVersion(const VersionNumbers& version);

// A resource of the module's resource file; nothing when missing.
std::optional<std::vector<uint8_t>> ReadModuleResource(ModuleHandle module, uint32_t type, int16_t id);
// Copies min(maximum, size) bytes and reports the full size; false when missing.
bool ReadResourceFromFile(const std::string& path, uint32_t type, int16_t id, size_t* size, size_t maximum,
                          void* destination);

class FileNameCallback {
 public:
  virtual ~FileNameCallback() = default;
  virtual std::string FileName() = 0;
};

class DefaultPathFileNameCallback : public FileNameCallback {
 public:
  explicit DefaultPathFileNameCallback(std::string name) : name(std::move(name)) {}
  std::string FileName() override { return GetProcessDirectory() + name; }

 private:
  std::string name;
};

bool IsKeyDown(int16_t keyCode);
bool IsModifierKey55Down();  // command
bool IsModifierKey56Down();  // shift
bool IsModifierKey58Down();  // option
bool IsModifierKey59Down();  // control

bool IsValidHandle(KovaHandle handle);
void DebugPrintf(const char* format, ...);
void UnmaskFPExceptions();
void MaskFPExceptions();
int32_t GetTMXComponentInterface(IZRBUnknown** out);
void CopyFromHostScratch(void* destination32);
void CopyToHostScratch(const void* source32);

// Scope-bound holders over the host's objects.
class HostHandleHolder {
 public:
  HostHandleHolder();  // a new host object (ordinal 387); -7401 when none
  HostHandleHolder(const HostHandleHolder&) = delete;
  HostHandleHolder& operator=(const HostHandleHolder&) = delete;
  ~HostHandleHolder();
  void* Get() const noexcept { return object; }
  void Release();
  void Hold(KovaHandle handle) noexcept { held = handle; }

 private:
  void* object = nullptr;
  KovaHandle held = nullptr;
};

class AdoptedObjectHolder {
 public:
  explicit AdoptedObjectHolder(void* object);  // checked with ordinal 982; -7401 when refused
  AdoptedObjectHolder(const AdoptedObjectHolder&) = delete;
  AdoptedObjectHolder& operator=(const AdoptedObjectHolder&) = delete;
  ~AdoptedObjectHolder();
  void* Get() const noexcept { return object; }
  int32_t Call582() const;
  int32_t Call983() const;

 private:
  void* object;
};

class HandleLock {
 public:
  explicit HandleLock(KovaHandle handle);
  HandleLock(const HandleLock&) = delete;
  HandleLock& operator=(const HandleLock&) = delete;
  ~HandleLock();

 private:
  KovaHandle handle;
};

template <class T>
class OneWordHolder {
 public:
  T Take() noexcept {
    T value = word;
    word = T{};
    return value;
  }
  T Get() const noexcept { return word; }
  void Set(T value) noexcept { word = value; }

 private:
  T word{};
};

}  // namespace hostlib
