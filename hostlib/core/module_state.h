// What a module keeps once per module: its one group object, the host's callback procedure and
// interface version, the count of instances created since load, the open mode, the shared-data
// server and the nesting of the plug-in's resource file.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/kova/kova_types.h"
#include "platform/kova/tmx.h"

namespace hostlib {

class CProcessGroupInterface;

// The module's one group; null before NewPlugIn and after the last close.
extern CProcessGroupInterface* g_processGroup;
inline CProcessGroupInterface* ModuleGroup() noexcept {
  return g_processGroup;
}

KovaHostCallbackProc HostCallbackProc() noexcept;
void SetHostCallbackProc(KovaHostCallbackProc proc) noexcept;

int32_t HostInterfaceVersion() noexcept;
void StoreHostInterfaceVersion(int32_t version) noexcept;

// Raised by every successful instance creation and never lowered; processes use it in their
// shared-data names.
int16_t InstancesCreatedSinceLoad() noexcept;
void CountCreatedInstance() noexcept;

// Set when the host opened the module itself (its open export); suppresses views, page tables
// and the DSP manager.
bool IsHostOpenMode() noexcept;
void SetHostOpenMode(bool on) noexcept;

// The shared-data server and its task object; null when absent.
QemRef SDSServer() noexcept;
QemRef SDSObject() noexcept;
void SetSDSHandles(QemRef server, QemRef object) noexcept;

// The module's own resource file: the path of the module with ".rsr" appended.
void SetPlugInResourcePath(const std::string& path);
const std::string& PlugInResourcePath();

// Makes the plug-in's resource file current (opening it the first time) and answers the file
// that was current; Leave closes it when the nesting ends. Enter throws CTMXError -7400 when
// the file cannot be opened.
int16_t EnterPlugInResFile();
void LeavePlugInResFile(int16_t previous);
int32_t PlugInResFileNesting() noexcept;

// Guards the short lookups that unlocked entries (the offline render) make in the type and
// instance lists; never held across a call out of the library.
std::mutex& InstanceListGuard() noexcept;

}  // namespace hostlib
