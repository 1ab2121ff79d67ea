// Sits between an effect process and the parties that read its meters. The process fills arrays of
// current values and clip flags when asked; the reader asks at most once per host tick (and, for a
// real-time instance, only after it rendered since the last refresh) and holds each meter's last
// value, so that a reader that refreshes after another is still shown the peak the other one saw.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kova/kova_types.h"

namespace hostlib {

class CProcess;

// One meter of a process.
struct MeterObject {
  std::string name;
  EMeterType type = kMeterTypeOutput;
  EMeterOrientation orientation = kMeterOrientationDefault;
  std::int32_t held = 0;
  char lastReader = 'a';
  std::uint8_t clip = 0;
};

class MeterReader {
 public:
  // List mode, for an effect process: meters are added as objects.
  MeterReader();
  // Slot mode: slotCount anonymous meters bound to the process at once.
  MeterReader(CProcess* process, std::int16_t slotCount);
  MeterReader(const MeterReader&) = delete;
  MeterReader& operator=(const MeterReader&) = delete;
  ~MeterReader();

  // Binds the process and takes its kind (3 real time, 1 offline) from the owning type.
  void Bind(CProcess* process);
  void AddMeter(std::unique_ptr<MeterObject> meter);  // null raises CTMXError -7053

  std::int32_t GetNumMeters() const;
  const MeterObject* GetMeter(std::int32_t index) const;  // 1-based; null outside
  std::int32_t GetNumMetersOfType(EMeterType type) const;
  std::int32_t GetMeterIndexOfType(EMeterType type, std::int32_t n) const;  // 1-based; 0 when none

  // Reads for reader code c into values and clips (one entry per meter); index is a 1-based meter
  // or -1 for all; out receives a single meter's value. With clear set, zeroes the held values and
  // clips instead. Indices outside the meters answer 0 and read nothing.
  void Read(char c, std::int32_t* values, std::uint8_t* clips, std::int32_t index, std::int32_t* out, bool clear);

  std::int32_t GetKind() const { return kind_; }

 private:
  struct Slot {
    std::int32_t held = 0;
    char lastReader = 'a';
    std::uint8_t clip = 0;
  };
  std::int32_t Count() const;
  std::int32_t& HeldAt(std::int32_t i);
  char& ReaderAt(std::int32_t i);
  std::uint8_t& ClipAt(std::int32_t i);

  std::uint32_t lastRefresh_ = 0;
  CProcess* process_ = nullptr;
  std::vector<Slot> slots_;
  std::int32_t kind_ = 0;
  bool listMode_ = true;
  std::vector<std::unique_ptr<MeterObject>> meters_;
};

}  // namespace hostlib
