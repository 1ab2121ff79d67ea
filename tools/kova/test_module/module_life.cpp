// The test module's life as the host sees it: attach registers the open and close procedures with
// the engine library (or opens at once when the engine does not take them), WinPlugInOpen(73) and
// WinPlugInClose open and close as the host's plug-in manager does, the first open creates the one
// group and the last close deletes it.
#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "hostlib/core/module_state.h"
#include "hostlib/core/tmx_error.h"
#include "platform/kova/tmx.h"
#include "platform/kova/zellext.h"
#include "tools/kova/test_module/test_group.h"

namespace kovatestmodule {
namespace {

constexpr int32_t kHostOpenCode = 73;
constexpr int16_t kNoGroup = -7003;
constexpr int16_t kUnexpected = -7401;

struct ModuleLife {
  int32_t openCount = 0;
  bool openedOk = false;
  bool registered = false;
  int16_t resourceFile = -1;
};

ModuleLife life;

std::string ModulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

void DeleteGroup() noexcept {
  try {
    delete hostlib::g_processGroup;
  } catch (...) {
  }
  hostlib::g_processGroup = nullptr;
}

void CloseResourceFile() {
  if (life.resourceFile > 0) ZxCloseResFileByPath(life.resourceFile);
  life.resourceFile = -1;
}

int16_t NewPlugInBody() {
  try {
    auto* group = new (std::nothrow) CTestGroup();
    if (group == nullptr) return kNoGroup;
    hostlib::g_processGroup = group;
    return static_cast<int16_t>(group->Init());
  } catch (const hostlib::CTMXError& error) {
    return static_cast<int16_t>(error.Code());
  } catch (...) {
    return kUnexpected;
  }
}

int32_t OpenProcedure() {
  if (life.openCount++ > 0) return 0;
  const std::string resourcePath = ModulePath() + ".rsr";
  hostlib::SetPlugInResourcePath(resourcePath);
  life.resourceFile = ZxOpenResFileByPath(resourcePath.c_str(), nullptr);
  const int16_t result = NewPlugInBody();
  life.openedOk = result == 0;
  if (result != 0) {
    DeleteGroup();
    CloseResourceFile();
  }
  return result;
}

void CloseProcedure() {
  if (life.openCount <= 0) return;
  if (life.openCount-- == 1 && life.openedOk) {
    DeleteGroup();
    // Instances the host left to the close kept the plug-in's resource file open; the group's
    // deletion does not close it.
    while (hostlib::PlugInResFileNesting() > 0) hostlib::LeavePlugInResFile(ZxCurResFile());
    CloseResourceFile();
    life.openedOk = false;
  }
}

// Process attach: the engine library is loaded before any module, so it is looked up, not loaded.
__attribute__((constructor)) void Attach() {
  void* engine = ::dlopen(kTmxLibraryName, RTLD_NOW | RTLD_NOLOAD);
  using Register = void (*)(KovaOpenProc, KovaCloseProc);
  auto* registerProcs = engine != nullptr ? reinterpret_cast<Register>(::dlsym(engine, kTmxOpenCloseExport)) : nullptr;
  if (engine != nullptr) ::dlclose(engine);
  if (registerProcs != nullptr) {
    registerProcs(&OpenProcedure, &CloseProcedure);
    life.registered = true;
  } else {
    OpenProcedure();
  }
}

__attribute__((destructor)) void Detach() {
  if (!life.registered) CloseProcedure();
}

}  // namespace
}  // namespace kovatestmodule

// The descriptor export lives in the host plug-in library; naming it here keeps the linker from
// leaving it in the archive.
extern "C" int32_t _PI_GetRoutineDescriptor(uint32_t selector, void** entry);
[[gnu::used]] static int32_t (*const kDescriptorExport)(uint32_t, void**) = &_PI_GetRoutineDescriptor;

extern "C" KOVA_EXPORT int16_t NewPlugIn(int32_t) { return kovatestmodule::NewPlugInBody(); }

extern "C" KOVA_EXPORT int32_t WinPlugInOpen(int32_t code) {
  hostlib::SetHostOpenMode(false);
  if (code != kovatestmodule::kHostOpenCode) return -1;
  hostlib::SetHostOpenMode(true);
  return kovatestmodule::OpenProcedure();
}

extern "C" KOVA_EXPORT int32_t WinPlugInClose() {
  kovatestmodule::CloseProcedure();
  return 0;
}
