// The base of the host controls a process keeps (1-based, owned by its control list). Only what
// the process base asks of a control; the control families fill it in.
#pragma once

#include <cstdint>

#include "hostlib/core/containers.h"

namespace hostlib {

class CPluginControl {
 public:
  virtual ~CPluginControl() = default;

  virtual int16_t GetFlag() const { return 1; }
  virtual int32_t GetNumSteps() const { return 0; }
  // The name that fits `length` characters, zero-terminated; `code` names the display context.
  virtual void GetName(char* out, int32_t length, uint32_t code) const {
    if (out && length > 0) out[0] = 0;
  }
  virtual uint32_t GetID() const { return 0x4E4F4E45; }  // 'NONE'
  virtual int32_t GetHostValue() const { return hostValue; }
  virtual void SetHostValue(int32_t value) { hostValue = value; }
  virtual int32_t GetObjectValue() const { return hostValue; }
  virtual void SetObjectValue(int32_t value) {}
  virtual int32_t GetAttribute1() const { return 0; }
  virtual int32_t GetAttribute2() const { return 0; }
  virtual int32_t IsContinuous() const { return 1; }
  // The text for a value, zero-terminated, at most `length` characters.
  virtual void ValueToText(int32_t value, char* out, int32_t length) const {
    if (out && length > 0) out[0] = 0;
  }
  virtual int32_t TextToValue(const char* text, int32_t* value) const { return kErrUnsupported; }
  virtual bool IsValidChar(char c) const { return true; }

 protected:
  int32_t hostValue = 0;
};

using ControlList = TControlList<CPluginControl>;

}  // namespace hostlib
