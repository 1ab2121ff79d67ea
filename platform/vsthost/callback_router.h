// One C callback serves every host in the process: it finds the host by the plug-in record that
// calls. A plug-in's constructor calls the host before its entry has returned the record, so such
// calls go to the host that is loading on the calling thread.
#pragma once

#include "platform/vst2/aeffect.h"
#include "platform/vsthost/host_callbacks.h"

namespace vsthost {

// The callback handed to every plug-in entry.
audioMasterCallback routedHostCallback() noexcept;

// Calls from the record from now on reach callbacks.
void bindRecord(const AEffect* record, HostCallbacks& callbacks);
// After effClose the address may be reused by another plug-in.
void unbindRecord(const AEffect* record);

// While it lives, calls on this thread from records not yet bound go to callbacks.
class LoadingScope {
 public:
  explicit LoadingScope(HostCallbacks& callbacks) noexcept;
  ~LoadingScope();
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;

 private:
  HostCallbacks* previous;
};

}  // namespace vsthost
