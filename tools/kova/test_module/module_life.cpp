// The test module's life as the host sees it: attach registers the open and close procedures with
// the engine library (or opens at once when the engine does not take them), WinPlugInOpen(73) and
// WinPlugInClose open and close as the host's plug-in manager does, the first open creates the one
// group and the last close deletes it.
#include "hostlib/core/module_life.h"

#include <cstdint>
#include <new>
#include <string>

#include "hostlib/core/module_state.h"
#include "hostlib/core/tmx_error.h"
#include "platform/kova/tmx.h"
#include "platform/kova/zellext.h"
#include "tools/kova/test_module/test_group.h"

namespace kovatestmodule {
namespace {

constexpr int16_t kNoGroup = -7003;
constexpr int16_t kUnexpected = -7401;

int16_t resourceFile = -1;
bool registered = false;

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

void ResourceFile(bool open) {
  if (open) {
    const std::string path = hostlib::ModulePath() + ".rsr";
    hostlib::SetPlugInResourcePath(path);
    resourceFile = ZxOpenResFileByPath(path.c_str(), nullptr);
    return;
  }
  // Instances the host left to the close kept the plug-in's resource file open; the group's
  // deletion does not close it.
  while (hostlib::PlugInResFileNesting() > 0) hostlib::LeavePlugInResFile(ZxCurResFile());
  if (resourceFile > 0) ZxCloseResFileByPath(resourceFile);
  resourceFile = -1;
}

hostlib::ModuleLife& Life() {
  static hostlib::ModuleLife life(&NewPlugInBody, &hostlib::DeleteModuleGroup, &ResourceFile);
  return life;
}

int32_t OpenProcedure() {
  return Life().Open();
}

void CloseProcedure() {
  Life().Close();
}

__attribute__((constructor)) void Attach() {
  registered = hostlib::RegisterOrOpen(&OpenProcedure, &CloseProcedure);
}

__attribute__((destructor)) void Detach() {
  if (!registered) CloseProcedure();
}

}  // namespace
}  // namespace kovatestmodule

// The descriptor export lives in the host plug-in library; naming it here keeps the linker from
// leaving it in the archive.
extern "C" int32_t _PI_GetRoutineDescriptor(uint32_t selector, void** entry);
[[gnu::used]] static int32_t (*const kDescriptorExport)(uint32_t, void**) = &_PI_GetRoutineDescriptor;

extern "C" KOVA_EXPORT int16_t NewPlugIn(int32_t) {
  return kovatestmodule::NewPlugInBody();
}

extern "C" KOVA_EXPORT int32_t WinPlugInOpen(int32_t code) {
  return hostlib::OpenForHost(code, &kovatestmodule::OpenProcedure);
}

extern "C" KOVA_EXPORT int32_t WinPlugInClose() {
  kovatestmodule::CloseProcedure();
  return 0;
}
