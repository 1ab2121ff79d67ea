// The test module's effect, built on the library as a product would build it: gain, a one-pole
// tone filter (low-pass, high-pass or flat), polarity and a dry/wet mix, with one control of every
// value mapping, a master bypass and two output peak meters. It also records calls for the tests.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "hostlib/process/offline_connections.h"
#include "tools/kova/test_module/recording_process.h"

namespace kovatestmodule {

enum GainToneControl : int32_t { kBypassControl = 1, kGainControl, kToneControl, kShapeControl, kInvertControl, kMixControl };
enum ToneShape : int32_t { kLowPass = 0, kHighPass = 1, kFlat = 2 };

class CGainToneProcess : public CRecordingProcess {
 public:
  CGainToneProcess();

  int32_t Render(uint8_t bypassed) override;
  // Under the group lock, while the engine may render: takes and resets the held peaks.
  void ReadMeters(int32_t* values, uint8_t* clips) override;

 private:
  static constexpr int kMeters = 2;
  std::array<double, hostlib::kMaxOfflinePorts> toneState{};
  std::atomic<int32_t> peaks[kMeters] = {0, 0};
  std::atomic<uint8_t> clips[kMeters] = {0, 0};
};

}  // namespace kovatestmodule
