#include "editor/hover_readout.h"

namespace emberline2 {

bool HoverReadout::countIdleCall() noexcept {
  if (idleDivider < kIdleCallsPerLook - 1) {
    ++idleDivider;
    return false;
  }
  idleDivider = 0;
  return true;
}

HoverReadout::Action HoverReadout::look(const CControl* under, bool worthShowing) noexcept {
  if (under == nullptr) {
    lastShown = nullptr;
    return miss();
  }
  if (!worthShowing) {
    // Remembered, so that moving on to the control shown before shows it again.
    lastShown = under;
    return miss();
  }
  if (under == lastShown) return Action::None;
  lastShown = under;
  return Action::Show;
}

HoverReadout::Action HoverReadout::miss() noexcept {
  // Showing a control does not restart the count: every eleventh miss since the last blank blanks.
  if (++missCount <= kMissesBeforeBlank) return Action::None;
  missCount = 0;
  return Action::Blank;
}

}  // namespace emberline2
