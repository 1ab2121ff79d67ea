// What the views need from the rest of the module: the group lock's yield while the mouse button is
// held, the bracket that makes the module's resource file current, and the host's idle notice.
// The process group installs these; without them the yield and the notice do nothing and the
// current resource file stays as it is.
#pragma once

#include <cstdint>
#include <string>

namespace hostlib {

struct ViewHostHooks {
  void (*yieldLock)() = nullptr;
  std::int16_t (*enterResFile)() = nullptr;
  void (*leaveResFile)(std::int16_t previous) = nullptr;
  void (*idleNotice)() = nullptr;
  // The module's version as "%d.%d.%d.%d".
  std::string (*versionString)() = nullptr;
};

void SetViewHostHooks(const ViewHostHooks& hooks);
void ViewYieldLock();
void ViewIdleNotice();
std::string ViewModuleVersion();

// Makes the module's resource file current for its lifetime.
class PlugInResFileScope {
 public:
  PlugInResFileScope();
  ~PlugInResFileScope();
  PlugInResFileScope(const PlugInResFileScope&) = delete;
  PlugInResFileScope& operator=(const PlugInResFileScope&) = delete;

 private:
  std::int16_t previous = 0;
  bool entered = false;
};

}  // namespace hostlib
