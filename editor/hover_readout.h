// When the readout shows the control under the pointer: it looks on every ninth idle call, shows a
// control once when the pointer comes to rest on it, and blanks after every eleventh look that found
// nothing worth showing.
#pragma once

#include <cstdint>

class CControl;

namespace emberline2 {

class HoverReadout {
 public:
  static constexpr std::int32_t kIdleCallsPerLook = 9;
  static constexpr std::int32_t kMissesBeforeBlank = 10;

  enum class Action : std::uint8_t { None, Show, Blank };

  // Counts an idle call; true when the readout looks under the pointer on this one.
  bool countIdleCall() noexcept;

  // One look: `under` is the control under the pointer (null for none), `worthShowing` whether it
  // shows a parameter. Show means: show `under`.
  Action look(const CControl* under, bool worthShowing) noexcept;

  void reset() noexcept { *this = HoverReadout(); }
  std::int32_t misses() const noexcept { return missCount; }

 private:
  Action miss() noexcept;

  std::int32_t idleDivider = 0;
  std::int32_t missCount = 0;
  // Compared only, never followed: the control may be gone.
  const CControl* lastShown = nullptr;
};

}  // namespace emberline2
