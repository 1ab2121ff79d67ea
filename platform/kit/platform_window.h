// The seam between the kit and a window system. The frame draws into its own back buffer and talks
// to the window only through PlatformWindow; the window feeds events back through
// PlatformWindowClient (the frame). The headless window is one implementation; a window system back
// end (a child of the host's parent window, pumping its events from the host's idle calls) is another.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/events.h"
#include "platform/kit/font.h"
#include "platform/kit/geometry.h"
#include "platform/kit/image.h"

struct CFileExtension {
  std::string description;  // "VOQ Preset"
  std::string extension;    // "voq", without the dot
  friend bool operator==(const CFileExtension&, const CFileExtension&) = default;
};

namespace kit {

struct PopupMenuEntry {
  std::string title;
  bool enabled = true;
  bool checked = false;
  bool separator = false;
};

struct PopupMenuRequest {
  std::vector<PopupMenuEntry> entries;
  std::int32_t current = -1;         // the entry the list opens on
  std::int32_t itemsPerColumn = -1;  // -1: one column
  CRect anchor;                      // the menu control, in frame coordinates
  CFontDesc font;                    // the menu control's, so that the list matches it
};

struct FileSelectorRequest {
  enum class Style { Open, Save, Directory };
  Style style = Style::Open;
  std::string title;
  std::string initialDirectory;
  std::string defaultSaveName;
  std::vector<CFileExtension> extensions;
  std::optional<CFileExtension> defaultExtension;
  bool multipleFiles = false;
};

// A message the user has to acknowledge, such as a file that could not be written.
struct MessageRequest {
  std::string title;
  std::string text;
  friend bool operator==(const MessageRequest&, const MessageRequest&) = default;
};

// What a window tells its frame. Points are in frame coordinates.
class PlatformWindowClient {
 public:
  virtual ~PlatformWindowClient() = default;
  virtual CMouseEventResult platformOnMouseDown(CPoint where, const CButtonState& buttons) = 0;
  virtual CMouseEventResult platformOnMouseMoved(CPoint where, const CButtonState& buttons) = 0;
  virtual CMouseEventResult platformOnMouseUp(CPoint where, const CButtonState& buttons) = 0;
  virtual void platformOnMouseExited() = 0;
  virtual bool platformOnMouseWheel(CPoint where, CMouseWheelAxis axis, float distance,
                                    const CButtonState& buttons) = 0;
  virtual std::int32_t platformOnKeyDown(VstKeyCode& key) = 0;
  virtual std::int32_t platformOnKeyUp(VstKeyCode& key) = 0;
  virtual std::optional<std::uint64_t> platformNextTimerDue() const = 0;
  virtual void platformFireTimers() = 0;
};

class PlatformWindow {
 public:
  virtual ~PlatformWindow() = default;

  // The frame that receives this window's events; null detaches it.
  virtual void setClient(PlatformWindowClient* client) = 0;
  virtual bool setSize(CCoord width, CCoord height) = 0;
  // These parts of the back buffer changed and should be shown.
  virtual void present(const Image& backBuffer, const std::vector<CRect>& rects) = 0;
  // While a view follows a drag, the window keeps the pointer's events even outside itself.
  virtual void setMouseCapture(bool captured) = 0;
  // Milliseconds of the clock that drives the frame's timers.
  virtual std::uint64_t currentTimeMs() const = 0;
  // Called from the editor's idle: handle pending events and fire due timers.
  virtual void pump() = 0;
  // Modal pop-up list: the chosen entry, or nothing when dismissed.
  virtual std::optional<std::int32_t> runPopupMenu(const PopupMenuRequest& request) = 0;
  // Modal file dialog: the chosen paths, empty when cancelled.
  virtual std::vector<std::string> runFileSelector(const FileSelectorRequest& request) = 0;
  // Modal error message with an OK button.
  virtual void showMessage(const MessageRequest& request) = 0;
};

// A parent window for frames that must not open a real window (tests, snapshot tools). Editors
// opened with it, or with a null parent, get a headless window.
void* headlessParentWindow() noexcept;

// The window of a frame opened into systemWindow, the host's parent window.
std::unique_ptr<PlatformWindow> createPlatformWindow(void* systemWindow, const CRect& size);

}  // namespace kit
