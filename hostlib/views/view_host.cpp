/*
 * Keeps the installed hooks in one function-local static and forwards each call when its hook is
 * set, with fixed fallbacks otherwise.
 */
#include "hostlib/views/view_host.h"

namespace hostlib {
namespace {

ViewHostHooks& hooks() {
  static ViewHostHooks installed;
  return installed;
}

}  // namespace

void SetViewHostHooks(const ViewHostHooks& installed) {
  hooks() = installed;
}

void ViewYieldLock() {
  if (hooks().yieldLock) hooks().yieldLock();
}

void ViewIdleNotice() {
  if (hooks().idleNotice) hooks().idleNotice();
}

std::string ViewModuleVersion() {
  return hooks().versionString ? hooks().versionString() : "0.0.0.0";
}

PlugInResFileScope::PlugInResFileScope() {
  // Both hooks are required, so every enter is paired with a leave.
  if (hooks().enterResFile && hooks().leaveResFile) {
    previous = hooks().enterResFile();
    entered = true;
  }
}

PlugInResFileScope::~PlugInResFileScope() {
  if (entered) hooks().leaveResFile(previous);
}

}  // namespace hostlib
