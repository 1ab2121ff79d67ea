#include "hostlib/core/host_services.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "hostlib/core/tmx_error.h"
#include "platform/kova/klp.h"
#include "platform/kova/rsr_format.h"
#include "platform/kova/tmx.h"
#include "platform/kova/zellext.h"

namespace hostlib {

namespace {

// Keeps the trailing slash: "/a/b/lib.so" gives "/a/b/", and a path without any slash gives "".
std::string DirectoryOf(const std::string& path) {
  if (path.empty()) return "";
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Parses the whole resource file on each call and returns the first resource matching both type
// and id; an empty path, an unreadable file or no match all give nothing.
std::optional<std::vector<uint8_t>> ResourceOfFile(const std::string& path, uint32_t type, int16_t id) {
  if (path.empty()) return std::nullopt;
  const auto resources = RsrReadFile(path + ".rsr");
  if (!resources) return std::nullopt;
  for (const auto& r : *resources) {
    if (r.type == type && r.id == id) return r.data;
  }
  return std::nullopt;
}

}  // namespace

std::string GetModulePath(ModuleHandle module) {
  // A null handle stands for the running executable, resolved through the /proc/self/exe link.
  if (!module) {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? "" : path.string();
  }
  Dl_info info{};
  // dladdr maps any address inside a loaded object to that object's file name; zero means no
  // loaded object holds the address.
  if (dladdr(module, &info) == 0 || !info.dli_fname) return "";
  std::error_code error;
  // Makes the loader's name absolute and resolves it; if that fails, the name is returned exactly
  // as the loader gave it.
  const auto path = std::filesystem::weakly_canonical(std::filesystem::absolute(info.dli_fname), error);
  return error ? std::string(info.dli_fname) : path.string();
}

std::string GetModuleDirectory(ModuleHandle module) {
  return DirectoryOf(GetModulePath(module));
}

std::string GetProcessDirectory() {
  return GetModuleDirectory(nullptr);
}

std::string GetModuleDirectoryByName(const std::string& name) {
  // RTLD_NOLOAD only finds a library that is already loaded and never loads one; the dlclose below
  // drops the reference this call added.
  void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return "";
  link_map* map = nullptr;
  std::string directory;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) directory = DirectoryOf(map->l_name);
  dlclose(handle);
  return directory;
}

ModuleHandle OwnModule() {
  // The address of a function defined in this library, so dladdr resolves it to this library's own
  // file.
  return reinterpret_cast<ModuleHandle>(&GetOwnVersionString);
}

std::string Utf8FromWide(const std::wstring& text) {
  std::string out;
  for (wchar_t w : text) {
    auto c = uint32_t(w);
    // Code points above U+10FFFF and lone surrogate halves are encoded as U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    // Picks 1 to 4 bytes by size; for example, U+00E9 becomes 0xC0|0x03 = 0xC3 and 0x80|0x29 =
    // 0xA9.
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring WideFromUtf8(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    const auto b = uint8_t(text[i]);
    // The lead byte gives the number of continuation bytes: 110xxxxx gives 1, 1110xxxx gives 2,
    // 11110xxx gives 3; a stray continuation byte or a longer form gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // A bad lead byte, or a sequence that would run past the end of the text, becomes one U+FFFD,
    // and decoding moves on by one byte.
    if (extra < 0 || i + size_t(extra) >= text.size()) {
      out += wchar_t(0xFFFD);
      ++i;
      continue;
    }
    // 0x3F >> extra keeps the lead byte's payload bits: 5 for two-byte forms, 4 for three-byte and
    // 3 for four-byte.
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto next = uint8_t(text[i + size_t(k)]);
      if ((next & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (next & 0x3F);
    }
    out += ok ? wchar_t(c) : wchar_t(0xFFFD);
    // After a bad continuation byte only the lead is consumed, so the bytes after it are decoded
    // again on their own.
    i += ok ? size_t(extra) + 1 : 1;
  }
  return out;
}

std::vector<uint8_t> EncodeVersionResource(const VersionNumbers& v) {
  std::vector<uint8_t> bytes;
  for (const uint16_t part : {v.major, v.minor, v.release, v.build}) {
    bytes.push_back(uint8_t(part & 0xFF));
    bytes.push_back(uint8_t(part >> 8));
  }
  return bytes;
}

std::optional<VersionNumbers> DecodeVersionResource(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 8) return std::nullopt;
  // Reads the k-th little-endian word; any bytes after the eighth are ignored.
  auto word = [&](size_t k) { return uint16_t(bytes[2 * k] | bytes[2 * k + 1] << 8); };
  return VersionNumbers{word(0), word(1), word(2), word(3)};
}

std::optional<std::string> GetVersionText(const std::string& path, VersionText text) {
  const auto data = ResourceOfFile(path, kVersionResourceType, static_cast<int16_t>(text));
  if (!data) return std::nullopt;
  return std::string(data->begin(), data->end());
}

bool GetFileVersionNumbers(const std::string& path, VersionNumbers& out) {
  const auto data = ResourceOfFile(path, kVersionResourceType, kVersionResourceId);
  const auto version = data ? DecodeVersionResource(*data) : std::nullopt;
  if (!version) return false;
  out = *version;
  return true;
}

bool GetModuleVersionNumbers(ModuleHandle module, VersionNumbers& out) {
  return GetFileVersionNumbers(GetModulePath(module), out);
}

bool GetModuleVersionByName(const std::string& name, VersionNumbers& out) {
  void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return false;
  link_map* map = nullptr;
  bool found = false;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) found = GetFileVersionNumbers(map->l_name, out);
  dlclose(handle);
  return found;
}

bool GetLegalCopyright(const std::string& path, char* out, size_t capacity) {
  const auto data = GetVersionText(path, VersionText::LegalCopyright);
  // A missing text, a null buffer or a zero capacity each report false and write nothing.
  if (!data || !out || capacity == 0) return false;
  // Truncates: a 20-byte text with capacity 8 copies 7 bytes, then the terminator.
  const size_t n = std::min(data->size(), capacity - 1);
  std::memcpy(out, data->data(), n);
  out[n] = 0;
  return true;
}

bool GetModuleLegalCopyright(ModuleHandle module, char* out, size_t capacity) {
  return GetLegalCopyright(GetModulePath(module), out, capacity);
}

bool GetOwnLegalCopyright(char* out, size_t capacity) {
  return GetModuleLegalCopyright(OwnModule(), out, capacity);
}

std::string FormatVersion(const VersionNumbers& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.release) + "." +
         std::to_string(v.build);
}

std::string GetOwnVersionString() {
  VersionNumbers version;
  if (!GetModuleVersionNumbers(OwnModule(), version)) version = {};
  return FormatVersion(version);
}

std::optional<std::vector<uint8_t>> ReadModuleResource(ModuleHandle module, uint32_t type, int16_t id) {
  return ResourceOfFile(GetModulePath(module), type, id);
}

bool ReadResourceFromFile(const std::string& path, uint32_t type, int16_t id, size_t* size, size_t maximum,
                          void* destination) {
  const auto data = ResourceOfFile(path, type, id);
  if (!data) return false;
  if (size) *size = data->size();
  // Copies at most maximum bytes but reports the full size, so a caller can detect truncation;
  // either pointer may be null.
  if (destination) std::memcpy(destination, data->data(), std::min(maximum, data->size()));
  return true;
}

bool IsKeyDown(int16_t keyCode) {
  // The host's key map holds 128 bits, so codes outside 0 to 127 read as not pressed.
  if (keyCode < 0 || keyCode >= 128) return false;
  uint8_t keys[16] = {};
  ZxGetKeys(keys);
  // Reads bit keyCode % 8 of byte keyCode / 8: code 58 reads byte 7, bit 2.
  return (keys[keyCode / 8] >> (keyCode % 8)) & 1;
}

bool IsModifierKey55Down() {
  return IsKeyDown(55);
}
bool IsModifierKey56Down() {
  return IsKeyDown(56);
}
bool IsModifierKey58Down() {
  return IsKeyDown(58);
}
bool IsModifierKey59Down() {
  return IsKeyDown(59);
}

bool IsValidHandle(KovaHandle handle) {
  // A handle passes only when it, and the pointer it holds, are both non-null and even.
  const auto even = [](const void* p) { return p && (reinterpret_cast<uintptr_t>(p) & 1) == 0; };
  if (even(handle) && even(*handle)) return true;
  static const char kMessage[] = ";printf \"IsValidHandle bad handle:%d\" rd0";
  uint8_t text[64];
  // ZxDebugStr takes counted text: a length byte, then the characters.
  text[0] = uint8_t(sizeof kMessage - 1);
  std::memcpy(text + 1, kMessage, sizeof kMessage - 1);
  ZxDebugStr(text);
  return false;
}

void DebugPrintf(const char* format, ...) {
  if (!format) return;
  char text[256];
  va_list args;
  va_start(args, format);
  // Output longer than 255 characters is cut off; it is then passed as a "%s" argument, so any '%'
  // in it is not read as a format again.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  KlpPrintf("%s", text);
}

namespace {
// The SSE control word's denormal-operand and underflow exception masks.
constexpr unsigned kDenormalAndUnderflowMask = 0x0100 | 0x0800;
}  // namespace

void UnmaskFPExceptions() {
  // Clearing these mask bits lets the two exceptions trap, and MaskFPExceptions sets them again;
  // the other control bits stay as they were.
  _mm_setcsr(_mm_getcsr() & ~kDenormalAndUnderflowMask);
}
void MaskFPExceptions() {
  _mm_setcsr(_mm_getcsr() | kDenormalAndUnderflowMask);
}

int32_t GetTMXComponentInterface(IZRBUnknown** out) {
  // Uses the TMX library only if it is already loaded; -1 when it is not loaded or lacks the
  // export.
  void* library = dlopen(kTmxLibraryName, RTLD_LAZY | RTLD_NOLOAD);
  if (!library) return -1;
  auto* get = reinterpret_cast<int32_t (*)(IZRBUnknown**)>(dlsym(library, kTmxComponentExport));
  const int32_t result = get ? get(out) : -1;
  dlclose(library);
  return result;
}

void CopyFromHostScratch(void* destination32) {
  if (destination32) std::memcpy(destination32, ZxScratchArea(), 32);
}

void CopyToHostScratch(const void* source32) {
  if (source32) std::memcpy(ZxScratchArea(), source32, 32);
}

HostHandleHolder::HostHandleHolder() : object(ZxNewRgn()) {
  // Throws kErrUnexpected when the host returns no object, so a holder is never built empty.
  if (!object) ThrowTMXError(kErrUnexpected);
}

HostHandleHolder::~HostHandleHolder() {
  // Release clears object, so running it again here after an explicit Release does nothing; a held
  // handle is disposed after that.
  Release();
  if (held) ZxDisposeHandle(held);
}

void HostHandleHolder::Release() {
  if (!object) return;
  ZxSetClip(object);
  ZxDisposeRgn(object);
  object = nullptr;
}

AdoptedObjectHolder::AdoptedObjectHolder(void* object) : object(object) {
  // Throws kErrUnexpected when ZxIsValidObject refuses the object; an accepted object is released
  // by the destructor.
  if (!ZxIsValidObject(object)) ThrowTMXError(kErrUnexpected);
}

AdoptedObjectHolder::~AdoptedObjectHolder() {
  ZxReleaseObject(object);
}

int32_t AdoptedObjectHolder::Call582() const {
  return ZxObjectCall582(object);
}
int32_t AdoptedObjectHolder::Call983() const {
  return ZxObjectCall983(object);
}

HandleLock::HandleLock(KovaHandle handle) : handle(handle) {
  // The handle stays locked for the holder's lifetime, and the destructor unlocks it.
  ZxHLock(handle);
}
HandleLock::~HandleLock() {
  ZxHUnlock(handle);
}

}  // namespace hostlib
