// The test module's process: an effect process that copies its inputs to its outputs and records
// the last call of the operations whose arguments a host test checks, together with whether the
// group lock was held during the call. The host reads the record as the info string 'rec '.
// Selector 49 is the test module's way to make the group send a host request: its first
// argument names the request, its second is passed along.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>

#include "hostlib/process/effect_process.h"

namespace kovatestmodule {

class CRecordingProcess : public hostlib::CEffectProcessOL {
 public:
  int32_t SetMasterBypass(uint8_t on) override;
  int32_t SetSampleRate(int32_t rate) override;
  int32_t Selector125(int32_t value) override;
  int32_t SetTimeCodeInfo(int32_t a, int32_t b) override;
  int32_t SetAuxValue(int32_t a, int32_t b) override;
  int32_t Selector49(int32_t request, int32_t argument) override;
  int32_t Selector50(int32_t a, uint8_t on) override;
  int32_t Selector55(int32_t a, int32_t b) override;
  int32_t Selector69(uint8_t on) override;
  int32_t Selector71(int32_t a, uint8_t on) override;
  int32_t Selector72(uint8_t on) override;
  int32_t Selector96(int16_t a, int16_t b, int16_t c, int32_t d) override;
  int32_t Selector97(int16_t a, int16_t b, int16_t c, int16_t d, int32_t e) override;
  int32_t Selector102(int32_t a, int32_t b) override;
  int32_t GetInputPosition(int16_t a, int32_t b, int32_t c) override;
  int32_t Selector143(int32_t a, uint8_t on) override;
  int32_t Selector157(uint8_t on) override;
  int32_t Selector160(int32_t a, int32_t b, uint8_t on) override;
  int32_t Selector162(int32_t a, int32_t b, int32_t c) override;
  int32_t Selector164(int32_t a, int32_t b) override;
  int32_t Selector170(uint8_t on) override;
  int32_t SetPageTableValue(int32_t value) override;
  int32_t GetInfoString(int32_t key, uint8_t* text) override;

 private:
  void Record(const char* operation, std::initializer_list<int64_t> arguments);
  int32_t SendHostRequest(int32_t request, int32_t argument);

  std::mutex recordGuard;  // the unlocked render may record while a locked call reads
  std::string lastCall;
};

}  // namespace kovatestmodule
