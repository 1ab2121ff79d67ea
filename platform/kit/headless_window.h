// A window without a window system: the frame's back buffer is the picture, a fake clock drives the
// timers, events are injected by the caller, and pop-up menus and file dialogs answer from scripts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/platform_window.h"

class CFrame;

namespace kit {

class HeadlessWindow final : public PlatformWindow {
 public:
  HeadlessWindow(CCoord width, CCoord height) : size(width, height) {}

  void setClient(PlatformWindowClient* newClient) override { client = newClient; }
  bool setSize(CCoord width, CCoord height) override;
  void present(const Image& backBuffer, const std::vector<CRect>& rects) override;
  void setMouseCapture(bool captured) override { mouseCaptured = captured; }
  std::uint64_t currentTimeMs() const override { return clock; }
  void pump() override {}
  std::optional<std::int32_t> runPopupMenu(const PopupMenuRequest& request) override;
  std::vector<std::string> runFileSelector(const FileSelectorRequest& request) override;
  void showMessage(const MessageRequest& request) override { messages.push_back(request); }

  // Moves the clock on, firing every timer that comes due on the way at its own time.
  void advance(std::uint64_t ms);

  // One scripted answer per pop-up or dialog, used in order; with none left a pop-up is dismissed
  // and a dialog cancelled. Every request is recorded.
  void scriptMenuChoice(std::optional<std::int32_t> entry) { menuScript.push_back(entry); }
  void scriptFileChoice(std::vector<std::string> paths) { fileScript.push_back(std::move(paths)); }
  const std::vector<PopupMenuRequest>& menuRequests() const noexcept { return menus; }
  const std::vector<FileSelectorRequest>& fileRequests() const noexcept { return files; }
  const std::vector<MessageRequest>& shownMessages() const noexcept { return messages; }

  // Events, in frame coordinates. They go nowhere while no frame is attached.
  CMouseEventResult mouseDown(CPoint where, CButtonState buttons = kLButton);
  CMouseEventResult mouseMove(CPoint where, CButtonState buttons = CButtonState());
  CMouseEventResult mouseUp(CPoint where, CButtonState buttons = kLButton);
  // Down and up at one place; answers the down's result.
  CMouseEventResult click(CPoint where, CButtonState buttons = kLButton);
  void mouseLeave();
  bool wheel(CPoint where, float distance, CButtonState buttons = CButtonState(),
             CMouseWheelAxis axis = kMouseWheelAxisY);
  std::int32_t keyDown(VstKeyCode key);
  std::int32_t keyUp(VstKeyCode key);
  // Down and up of a virtual key; answers the down's result.
  std::int32_t pressKey(VstVirtualKey key, std::uint8_t modifiers = 0);
  // Down and up of each character of the UTF-8 text.
  void typeText(std::string_view text);

  bool hasMouseCapture() const noexcept { return mouseCaptured; }
  CPoint getSize() const noexcept { return size; }
  std::size_t presentCount() const noexcept { return presents; }
  const std::vector<CRect>& lastPresented() const noexcept { return presented; }

 private:
  PlatformWindowClient* client = nullptr;
  CPoint size;
  std::uint64_t clock = 0;
  bool mouseCaptured = false;
  std::size_t presents = 0;
  std::vector<CRect> presented;
  std::deque<std::optional<std::int32_t>> menuScript;
  std::deque<std::vector<std::string>> fileScript;
  std::vector<PopupMenuRequest> menus;
  std::vector<FileSelectorRequest> files;
  std::vector<MessageRequest> messages;
};

// The headless window of a frame, or null when the frame has another kind or none.
HeadlessWindow* headlessWindowOf(const CFrame* frame) noexcept;

}  // namespace kit
