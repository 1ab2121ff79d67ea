// From the operating system's attach to the last close, as every module built on this library lives
// it: the open count, the one group, the module's resource file, and the exports' rules around them.
// Each module's exports and attach hook drive one ModuleLife with its own group and resource file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/kova/tmx.h"

namespace hostlib {

class ModuleLife {
 public:
  // Creates the group and initialises it (NewPlugIn): 0, or the 16-bit failure code.
  using GroupFactory = std::function<int16_t()>;
  using GroupDeleter = std::function<void()>;
  // Opens the resource file (the result is not checked) and closes what it opened.
  using ResourceFile = std::function<void(bool open)>;

  ModuleLife(GroupFactory create, GroupDeleter destroy, ResourceFile resources)
      : create(std::move(create)), destroy(std::move(destroy)), resources(std::move(resources)) {}

  // The first open opens the resource file and creates the group; a failure undoes both and is
  // answered. Later opens only count.
  int16_t Open();
  // The last close of a successful open deletes the group and closes the file. A close without an
  // open does nothing: the count never goes below zero.
  int16_t Close();

  int32_t OpenCount() const noexcept { return openCount; }
  bool OpenedOk() const noexcept { return openedOk; }

 private:
  GroupFactory create;
  GroupDeleter destroy;
  ResourceFile resources;
  int32_t openCount = 0;
  bool openedOk = false;
};

// WinPlugInOpen's code: only the host's plug-in manager opens with it.
inline constexpr int32_t kHostOpenCode = 73;

// WinPlugInOpen: any other code is refused (-1) and leaves host-open mode off; the host's code turns
// it on and opens.
int32_t OpenForHost(int32_t code, KovaOpenProc open);

// Attach: the engine library is loaded before any module, so it is looked up, never loaded. When it
// takes open and close procedures they are registered (true); otherwise the module opens at once.
bool RegisterOrOpen(KovaOpenProc open, KovaCloseProc close);

// The module's file, found from this library's code linked into it; empty when unknown.
std::string ModulePath();

// Deletes the module's group, whatever its destructor throws, and forgets it.
void DeleteModuleGroup() noexcept;

}  // namespace hostlib
