// A module's group for the tests: two real-time effect types (mono, stereo) and one offline
// type, whose processes record the calls that reach them and can be told to fail or to block.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "hostlib/core/effect_group.h"
#include "hostlib/core/module_state.h"
#include "hostlib/process/effect_process.h"

namespace hostcore_test {

constexpr uint32_t kManufacturer = KovaFourCC("VOQt");
constexpr uint32_t kProduct = KovaFourCC("VqEl");
constexpr uint32_t kMonoType = KovaFourCC("VELm");
constexpr uint32_t kStereoType = KovaFourCC("VELs");
constexpr uint32_t kOfflineType = KovaFourCC("VELo");

// What a test process does when a call reaches it.
struct Behaviour {
  std::function<int32_t()> onSelector49;      // Selector49's answer (may throw)
  std::function<int32_t(int32_t*)> onRender;  // RenderAudio's answer
  std::function<void()> onInit;               // may throw to fail creation
};

class RecordingProcess : public hostlib::CEffectProcessOL {
 public:
  RecordingProcess();
  ~RecordingProcess() override;

  int32_t SetMasterBypass(uint8_t on) override;
  int32_t Selector49(int32_t a, int32_t b) override;
  int32_t RenderAudio(int32_t* samples) override;
  int32_t Selector144() override;
  void Init() override;
  int32_t GetInfoString(int32_t key, uint8_t* text) override { return hostlib::kErrUnsupported; }

  std::vector<std::string> calls;
  uint8_t lastBypass = 0xFF;
  static Behaviour behaviour;
  static std::atomic<int> live;
};

class TestGroup : public hostlib::CEffectGroup {
 public:
  TestGroup();
  void CreateEffectTypes() override;
};

// Makes the module's group (as the module's NewPlugIn does) and deletes it at the end.
class ModuleScope {
 public:
  explicit ModuleScope(bool init = true);
  ~ModuleScope();
  TestGroup& group() { return *made; }
  int32_t initResult = 0;

 private:
  TestGroup* made;
};

// Resets every stand-in to its defaults; writes an empty resource file for the module.
void ResetPlatform();
std::string TestResourcePath();

}  // namespace hostcore_test
