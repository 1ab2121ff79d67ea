/*
 * Counts nested opens and closes so that resource setup and create run only on the first open, and
 * destroy runs only on the last close after a good open. It also routes the host's open request,
 * hands the open and close procs to the TMX engine when that is loaded, and reports the module's
 * own path.
 */
#include "hostlib/core/module_life.h"

#include <dlfcn.h>

#include "hostlib/core/module_state.h"
#include "hostlib/core/process_group_interface.h"

namespace hostlib {

int16_t ModuleLife::Open() {
  // Only the first open does the work; later opens just add to the count and answer 0.
  if (openCount++ > 0) return 0;
  resources(true);
  const int16_t result = create();
  openedOk = result == 0;
  if (!openedOk) {
    destroy();
    resources(false);
  }
  return result;
}

int16_t ModuleLife::Close() {
  if (openCount <= 0) return 0;
  if (openCount-- == 1 && openedOk) {
    destroy();
    resources(false);
    openedOk = false;
  }
  return 0;
}

int32_t OpenForHost(int32_t code, KovaOpenProc open) {
  SetHostOpenMode(false);
  if (code != kHostOpenCode) return -1;
  SetHostOpenMode(true);
  return open();
}

bool RegisterOrOpen(KovaOpenProc open, KovaCloseProc close) {
  void* engine = ::dlopen(kTmxLibraryName, RTLD_NOW | RTLD_NOLOAD);
  using Register = void (*)(KovaOpenProc, KovaCloseProc);
  // When the engine is not loaded or lacks the export, open runs at once and false is returned.
  auto* registerProcs = engine != nullptr ? reinterpret_cast<Register>(::dlsym(engine, kTmxOpenCloseExport)) : nullptr;
  if (engine != nullptr) ::dlclose(engine);
  if (registerProcs == nullptr) {
    open();
    return false;
  }
  registerProcs(open, close);
  return true;
}

std::string ModulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

void DeleteModuleGroup() noexcept {
  try {
    delete g_processGroup;
  } catch (...) {
  }
  g_processGroup = nullptr;
}

}  // namespace hostlib
