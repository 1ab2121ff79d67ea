// The controls a process publishes to the host. The host reads and writes each control as one
// 32-bit value (see control_value_mapping.h); the control maps it to its own value, names itself in
// as many characters as the host offers, and turns values into texts and texts into values.
//
// The stored 32-bit value is the control's current value. It is written under the group lock and
// read by the audio thread while rendering, so it is atomic. Everything else a control holds is set
// at construction or under the group lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "hostlib/core/containers.h"
#include "hostlib/process/control_value_mapping.h"

namespace hostlib {

class CPluginControl {
 public:
  CPluginControl() = default;
  CPluginControl(const CPluginControl&) = delete;
  CPluginControl& operator=(const CPluginControl&) = delete;
  virtual ~CPluginControl() = default;

  virtual std::uint32_t GetID() const = 0;
  // The 32-bit value of the control's own value (for a continuous control its default).
  virtual std::int32_t GetValue() const = 0;
  virtual void SetValue(std::int32_t value) {}
  virtual std::int32_t GetNumSteps() const = 0;
  virtual std::int32_t TextToValue(const char* text) const = 0;  // may throw CTMXError
  virtual bool IsValidChar(char c) const = 0;
  // Writes at most size characters and a terminator: the buffer holds size + 1 bytes.
  virtual void GetName(char* buffer, int size, std::uint32_t code) const = 0;
  virtual std::int32_t GetAttribute1() const { return 0; }
  virtual std::int32_t GetAttribute2() const { return 0; }
  virtual bool IsContinuous() const = 0;
  // Writes at most width characters and a terminator: the buffer holds width + 1 bytes.
  virtual void ValueToText(char* buffer, int width, std::int32_t value) const = 0;
  virtual std::uint8_t GetFlag() const = 0;

  void SetHostValue(std::int32_t value) noexcept { hostValue_.store(value, std::memory_order_relaxed); }
  std::int32_t GetHostValue() const noexcept { return hostValue_.load(std::memory_order_relaxed); }

 protected:
  // Copies a text into a host buffer: at most width characters, always terminated.
  static void CopyText(char* buffer, int width, const std::string& text);

 private:
  std::atomic<std::int32_t> hostValue_{kControlMin};
};

// A real-valued control with a unit and optional unit prefixes.
class CPluginControl_Continuous : public CPluginControl {
 public:
  CPluginControl_Continuous(std::uint32_t id, std::string name, double min, double max, double value, std::uint8_t flag,
                            UnitPrefixTable prefixes = {});

  std::uint32_t GetID() const override { return id_; }
  std::int32_t GetValue() const override { return DoubleToValue(value_); }
  void SetValue(std::int32_t value) override { value_ = ValueToDouble(value); }
  std::int32_t TextToValue(const char* text) const override;
  bool IsValidChar(char c) const override;
  void GetName(char* buffer, int size, std::uint32_t code) const override;
  bool IsContinuous() const override { return true; }
  void ValueToText(char* buffer, int width, std::int32_t value) const override;
  std::uint8_t GetFlag() const override { return flag_; }

  virtual std::int32_t DoubleToValue(double x) const = 0;
  virtual double ValueToDouble(std::int32_t value) const = 0;

  double GetMin() const { return min_; }
  double GetMax() const { return max_; }
  void SetRange(double min, double max) {
    min_ = min;
    max_ = max;
  }
  int GetDecimals() const { return decimals_; }
  void SetDecimals(int decimals) { decimals_ = decimals; }
  const std::string& GetUnit() const { return unit_; }
  void SetUnit(std::string unit) { unit_ = std::move(unit); }
  UnitPrefixTable GetPrefixes() const { return prefixes_; }
  const std::string& GetNameText() const { return name_; }
  // The real value of the stored 32-bit value: what chunks save and the audio path reads.
  double GetCurrentDouble() const { return ValueToDouble(GetHostValue()); }

 private:
  std::uint32_t id_;
  std::string name_;
  double min_;
  double max_;
  double value_;
  std::uint8_t flag_;
  int decimals_ = 1;
  std::string unit_;
  UnitPrefixTable prefixes_;
};

// Linear taper over min..max with a step that sets the host's step count.
class CPluginControl_Linear : public virtual CPluginControl_Continuous {
 public:
  CPluginControl_Linear(std::uint32_t id, std::string name, double min, double max, double step, double value,
                        std::uint8_t flag, UnitPrefixTable prefixes = {});

  std::int32_t GetNumSteps() const override { return steps_; }
  std::int32_t DoubleToValue(double x) const override { return ValueToControl(x, GetMin(), GetMax()); }
  double ValueToDouble(std::int32_t value) const override { return ControlToValue(value, GetMin(), GetMax()); }

 private:
  std::int32_t steps_;
};

// Logarithmic taper (frequencies, times): linear in ln x over min..max.
class CPluginControl_Log : public virtual CPluginControl_Continuous {
 public:
  CPluginControl_Log(std::uint32_t id, std::string name, double min, double max, std::int32_t steps, double value,
                     std::uint8_t flag, UnitPrefixTable prefixes = {});

  std::int32_t GetNumSteps() const override { return steps_; }
  std::int32_t DoubleToValue(double x) const override { return LogValueToControl(x, GetMin(), GetMax()); }
  double ValueToDouble(std::int32_t value) const override { return LogControlToValue(value, GetMin(), GetMax()); }

 private:
  std::int32_t steps_;
};

// Piecewise-linear taper: segments between points, each taking its weight's share of the range.
class CPluginControl_Piecewise : public virtual CPluginControl_Continuous {
 public:
  CPluginControl_Piecewise(std::uint32_t id, std::string name, std::vector<double> points, std::vector<double> weights,
                           std::int32_t steps, double value, std::uint8_t flag, UnitPrefixTable prefixes = {});

  std::int32_t GetNumSteps() const override { return steps_; }
  std::int32_t DoubleToValue(double x) const override;
  double ValueToDouble(std::int32_t value) const override;

 private:
  std::vector<double> points_;
  std::vector<double> weights_;
  std::int32_t steps_;
};

// An integer index from min to max.
class CPluginControl_Discrete : public CPluginControl {
 public:
  CPluginControl_Discrete(std::uint32_t id, std::string name, std::int32_t min, std::int32_t max, std::int32_t index,
                          std::uint8_t flag);

  std::uint32_t GetID() const override { return id_; }
  std::int32_t GetValue() const override { return IndexToControl(index_, min_, max_); }
  void SetValue(std::int32_t value) override { index_ = ControlToIndex(value, min_, max_); }
  std::int32_t GetNumSteps() const override;
  std::int32_t TextToValue(const char* text) const override;
  bool IsValidChar(char c) const override;
  void GetName(char* buffer, int size, std::uint32_t code) const override;
  bool IsContinuous() const override { return false; }
  void ValueToText(char* buffer, int width, std::int32_t value) const override;
  std::uint8_t GetFlag() const override { return flag_; }

  std::int32_t GetMin() const { return min_; }
  std::int32_t GetMax() const { return max_; }
  // The index of the stored 32-bit value: what chunks save and the audio path reads.
  std::int32_t GetCurrentIndex() const { return ControlToIndex(GetHostValue(), min_, max_); }

 private:
  std::uint32_t id_;
  std::string name_;
  std::int32_t min_;
  std::int32_t max_;
  std::int32_t index_;
  std::uint8_t flag_;
};

// Two states with texts ("On" and "Off" unless given).
class CPluginControl_OnOff : public CPluginControl_Discrete {
 public:
  CPluginControl_OnOff(std::uint32_t id, std::string name, std::int32_t index, std::uint8_t flag,
                       const char* onText = nullptr, const char* offText = nullptr);

  std::int32_t TextToValue(const char* text) const override;
  bool IsValidChar(char c) const override;
  void ValueToText(char* buffer, int width, std::int32_t value) const override;

  const std::string& GetOnText() const { return onText_; }
  const std::string& GetOffText() const { return offText_; }

 private:
  std::string onText_;
  std::string offText_;
};

// A process's controls: owned, 1-based.
using ControlList = TControlList<CPluginControl>;

}  // namespace hostlib
