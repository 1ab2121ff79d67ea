// From the operating system's attach to the last close: the open count, the one group, the
// module's resource file. The exports and the attach hook (module_exports.cpp) drive one of these.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace adapter {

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

// Reorders a resource read from the resource file into the machine's byte order: 'cfrg' the 32-bit
// field at 32; 'thng' the five 32-bit fields from 0 and a 32-bit and a 16-bit field at 20, 26, 32 and
// 38. Fields beyond the resource's end are left alone. True when the type is one of these.
bool SwapResourceBytes(std::uint32_t type, std::span<std::uint8_t> data) noexcept;

}  // namespace adapter
