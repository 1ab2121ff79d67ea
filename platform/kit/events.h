// Mouse buttons, modifiers, event results and key codes of the GUI kit.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kLButton = 1 << 0;
inline constexpr std::int32_t kMButton = 1 << 1;
inline constexpr std::int32_t kRButton = 1 << 2;
inline constexpr std::int32_t kShift = 1 << 3;
inline constexpr std::int32_t kControl = 1 << 4;
inline constexpr std::int32_t kAlt = 1 << 5;
inline constexpr std::int32_t kApple = 1 << 6;
inline constexpr std::int32_t kButton4 = 1 << 7;
inline constexpr std::int32_t kButton5 = 1 << 8;
inline constexpr std::int32_t kDoubleClick = 1 << 9;

// Mouse buttons and modifier keys of one event, as kit bits.
class CButtonState {
 public:
  constexpr CButtonState(std::int32_t state = 0) noexcept : state(state) {}

  constexpr std::int32_t getState() const noexcept { return state; }
  constexpr std::int32_t operator()() const noexcept { return state; }
  constexpr std::int32_t operator&(std::int32_t mask) const noexcept { return state & mask; }
  constexpr std::int32_t getButtonState() const noexcept {
    return state & (kLButton | kMButton | kRButton | kButton4 | kButton5);
  }
  constexpr std::int32_t getModifierState() const noexcept { return state & (kShift | kControl | kAlt | kApple); }
  constexpr bool isLeftButton() const noexcept { return (state & kLButton) != 0; }
  constexpr bool isRightButton() const noexcept { return (state & kRButton) != 0; }
  constexpr bool isDoubleClick() const noexcept { return (state & kDoubleClick) != 0; }
  friend constexpr bool operator==(const CButtonState&, const CButtonState&) = default;

 private:
  std::int32_t state;
};

enum CMouseEventResult {
  kMouseEventNotImplemented = 0,
  kMouseEventHandled,
  kMouseEventNotHandled,
  // The click is done: no moved or up events of it are delivered.
  kMouseDownEventHandledButDontNeedMovedOrUpEvents,
  // Ends the capture of a drag; later moves go to whatever lies under the pointer.
  kMouseMoveEventHandledButDontNeedMoreEvents,
};

constexpr bool isHandled(CMouseEventResult result) noexcept {
  return result != kMouseEventNotImplemented && result != kMouseEventNotHandled;
}

enum CMouseWheelAxis { kMouseWheelAxisX = 0, kMouseWheelAxisY };

// A key as the host hands it to the editor: a character or a virtual key, and modifier bits.
struct VstKeyCode {
  std::int32_t character = 0;
  std::uint8_t virt = 0;
  std::uint8_t modifier = 0;
};

// Virtual keys, numbered as the VST 2 host sends them.
enum VstVirtualKey : std::uint8_t {
  VKEY_BACK = 1,
  VKEY_TAB,
  VKEY_CLEAR,
  VKEY_RETURN,
  VKEY_PAUSE,
  VKEY_ESCAPE,
  VKEY_SPACE,
  VKEY_NEXT,
  VKEY_END,
  VKEY_HOME,
  VKEY_LEFT,
  VKEY_UP,
  VKEY_RIGHT,
  VKEY_DOWN,
  VKEY_PAGEUP,
  VKEY_PAGEDOWN,
  VKEY_SELECT,
  VKEY_PRINT,
  VKEY_ENTER,
  VKEY_SNAPSHOT,
  VKEY_INSERT,
  VKEY_DELETE,
};

enum VstModifierKey : std::uint8_t {
  MODIFIER_SHIFT = 1 << 0,
  MODIFIER_ALTERNATE = 1 << 1,
  MODIFIER_COMMAND = 1 << 2,
  MODIFIER_CONTROL = 1 << 3,
};

// Key events answer 1 when handled and -1 when not.
inline constexpr std::int32_t kKeyHandled = 1;
inline constexpr std::int32_t kKeyNotHandled = -1;
