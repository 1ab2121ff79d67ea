/*
 * Keeps the module-wide state behind the accessors declared in module_state.h. The host callback,
 * interface version, instance count and open mode sit in atomics. The shared-data handles,
 * resource path and resource-file nesting are plain statics. EnterPlugInResFile and
 * LeavePlugInResFile must be called in pairs: the first Enter opens the file and the Leave that
 * brings the nesting back to zero closes it.
 */
#include "hostlib/core/module_state.h"

#include <algorithm>
#include <atomic>

#include "hostlib/core/tmx_error.h"
#include "platform/kova/zellext.h"

namespace hostlib {

CProcessGroupInterface* g_processGroup = nullptr;

namespace {

std::atomic<KovaHostCallbackProc> hostCallback{nullptr};
std::atomic<int32_t> hostInterfaceVersion{0};
std::atomic<int16_t> createdInstances{0};
std::atomic<bool> hostOpenMode{false};
QemRef sdsServer = nullptr;
QemRef sdsObject = nullptr;
std::string resourcePath;
int16_t resourceFile = 0;
int32_t resourceNesting = 0;

}  // namespace

KovaHostCallbackProc HostCallbackProc() noexcept {
  return hostCallback.load();
}
void SetHostCallbackProc(KovaHostCallbackProc proc) noexcept {
  hostCallback = proc;
}

int32_t HostInterfaceVersion() noexcept {
  return hostInterfaceVersion.load();
}
void StoreHostInterfaceVersion(int32_t version) noexcept {
  hostInterfaceVersion = version;
}

int16_t InstancesCreatedSinceLoad() noexcept {
  return createdInstances.load();
}
void CountCreatedInstance() noexcept {
  ++createdInstances;
}

bool IsHostOpenMode() noexcept {
  return hostOpenMode.load();
}
void SetHostOpenMode(bool on) noexcept {
  hostOpenMode = on;
}

QemRef SDSServer() noexcept {
  return sdsServer;
}
QemRef SDSObject() noexcept {
  return sdsObject;
}
void SetSDSHandles(QemRef server, QemRef object) noexcept {
  sdsServer = server;
  sdsObject = object;
}

void SetPlugInResourcePath(const std::string& path) {
  resourcePath = path;
}
const std::string& PlugInResourcePath() {
  return resourcePath;
}

int16_t EnterPlugInResFile() {
  const int16_t previous = ZxCurResFile();
  // A file is opened when no Enter is outstanding, or when the remembered file number is not
  // positive.
  if (resourceNesting == 0 || resourceFile <= 0) {
    ZxFileSpec spec{};
    // The spec holds a length-prefixed path whose first byte is the length, so at most 255
    // characters are copied; a 300-character path is cut to its first 255.
    const size_t n = std::min<size_t>(resourcePath.size(), 255);
    spec.path[0] = uint8_t(n);
    std::copy_n(resourcePath.data(), n, spec.path + 1);
    const int16_t opened = ZxFSpOpenResFile(&spec, 1);
    // A non-positive file number throws before resourceFile or the nesting change, so a failed
    // Enter needs no matching Leave.
    ThrowIfFalse<int32_t>(opened > 0);
    resourceFile = opened;
  }
  ZxUseResFile(resourceFile);
  ++resourceNesting;
  return previous;
}

void LeavePlugInResFile(int16_t previous) {
  // An unbalanced leave must not drive the nesting below zero and close a file still in use.
  if (resourceNesting <= 0) return;
  if (--resourceNesting == 0 && resourceFile > 0) {
    ZxCloseResFile(resourceFile);
    resourceFile = 0;
  }
  ZxUseResFile(previous);
}

int32_t PlugInResFileNesting() noexcept {
  return resourceNesting;
}

std::mutex& InstanceListGuard() noexcept {
  // A function-local static, so the mutex exists from its first use.
  static std::mutex guard;
  return guard;
}

}  // namespace hostlib
