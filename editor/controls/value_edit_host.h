// The editor's numeric value entry as the controls see it: a knob asks for the entry on a
// double-click, the entry field hands back what was typed when it closes. The product editor base
// implements it next to its CControlListener part.
#pragma once

#include <cstdint>

class ValueEditHost {
 public:
  virtual void openValueEdit(int32_t tag) = 0;
  // text is at most 63 printable ASCII characters; tag is -1 when the field closed without an entry.
  virtual void applyValueEdit(int32_t tag, const char* text) = 0;

 protected:
  // Never deleted through this interface: the editor owns itself.
  ~ValueEditHost() = default;
};
