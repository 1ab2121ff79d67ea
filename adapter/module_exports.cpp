// The adapter module's operating-system entry and its exports. Attach registers the module's open
// and close procedures with the engine library when it offers that, else opens at once; the host's
// plug-in manager opens with WinPlugInOpen(73) and closes with WinPlugInClose.
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "adapter/module_life.h"
#include "adapter/plugin_wrapper.h"
#include "adapter/wrapper_group.h"
#include "hostlib/core/module_state.h"
#include "hostlib/core/process_group_interface.h"
#include "hostlib/core/tmx_error.h"
#include "platform/kova/tmx.h"
#include "platform/kova/zellext.h"

// The routine table lives in the host library; the module exports it as its own.
extern "C" int32_t _PI_GetRoutineDescriptor(uint32_t selector, void** entry);

namespace adapter {
namespace {

[[maybe_unused]] __attribute__((used)) int32_t (*const keepRoutineTable)(uint32_t, void**) = &_PI_GetRoutineDescriptor;

constexpr int16_t kNoGroup = -7003;
constexpr int16_t kUnexpected = -7401;

int16_t resourceFile = -1;
bool registered = false;

void FixByteOrder(uint32_t type, int16_t, KovaHandle data) {
  if (data == nullptr || *data == nullptr) return;
  const int32_t size = ZxGetHandleSize(data);
  if (size <= 0) return;
  SwapResourceBytes(type, {reinterpret_cast<std::uint8_t*>(*data), static_cast<std::size_t>(size)});
}

int16_t CreateGroup() {
  try {
    auto* group = new (std::nothrow) CWrapperProcessGroup();
    if (group == nullptr) return kNoGroup;
    hostlib::g_processGroup = group;
    group->Init();
    return 0;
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
    resourceFile = ZxOpenResFileByPath(path.c_str(), &FixByteOrder);
    return;
  }
  if (resourceFile > 0) ZxCloseResFileByPath(resourceFile);
  resourceFile = -1;
}

ModuleLife& Life() {
  static ModuleLife life(&CreateGroup, &hostlib::DeleteModuleGroup, &ResourceFile);
  return life;
}

int32_t OpenProcedure() {
  return Life().Open();
}

void CloseProcedure() {
  Life().Close();
}

// The plug-in's load failure goes to the user in the system's message box, with no caption, as any
// message a module shows; the host sees it there too. The sink is this module's own.
void ShowLoadFailure(std::string_view message, std::string_view reason) {
  const std::string text = std::string(message) + " (" + std::string(reason) + ")";
  ZxShowMessage("", text.c_str());
}

__attribute__((constructor)) void Attach() {
  SetLoadFailureSink(&ShowLoadFailure);
  registered = hostlib::RegisterOrOpen(&OpenProcedure, &CloseProcedure);
}

__attribute__((destructor)) void Detach() {
  if (!registered) CloseProcedure();
}

}  // namespace
}  // namespace adapter

extern "C" KOVA_EXPORT int16_t NewPlugIn(int32_t) {
  return adapter::CreateGroup();
}

extern "C" KOVA_EXPORT int32_t WinPlugInOpen(int32_t code) {
  return hostlib::OpenForHost(code, &adapter::OpenProcedure);
}

extern "C" KOVA_EXPORT int32_t WinPlugInClose() {
  adapter::CloseProcedure();
  return 0;
}
