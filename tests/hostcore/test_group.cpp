/*
 * Builds the module group the tests share and the process class it creates. TestGroup registers
 * three effect types, and each type's create callback makes a RecordingProcess. A RecordingProcess
 * appends each call it receives to its own calls list and takes its answers from one static
 * Behaviour, so a test sets that Behaviour once for every instance. ResetPlatform clears the
 * Behaviour, the host settings and the platform test state, then points the module at an empty
 * resource file. ModuleScope installs a TestGroup as hostlib::g_processGroup for its lifetime and
 * clears the pointer before deleting the group.
 */
#include "tests/hostcore/test_group.h"

#include <filesystem>

#include "hostlib/core/process_type.h"
#include "platform/kova/chipbroker_test.h"
#include "platform/kova/klp_test.h"
#include "platform/kova/rsr_format.h"
#include "platform/kova/tmx_test.h"
#include "platform/kova/zellext_test.h"

namespace hostcore_test {

// Shared by every instance; ResetPlatform restores the empty hooks between tests.
Behaviour RecordingProcess::behaviour;
// Counts constructed minus destroyed processes, so a test can check that each created process was
// deleted; atomic so updates from concurrent threads are not lost.
std::atomic<int> RecordingProcess::live{0};

RecordingProcess::RecordingProcess() {
  ++live;
}
RecordingProcess::~RecordingProcess() {
  --live;
}

int32_t RecordingProcess::SetMasterBypass(uint8_t on) {
  calls.push_back("SetMasterBypass");
  lastBypass = on;
  return 0;
}

int32_t RecordingProcess::Selector49(int32_t a, int32_t b) {
  calls.push_back("Selector49");
  // An empty hook gives the default answer 0; a hook that throws sends the exception to the
  // caller.
  return behaviour.onSelector49 ? behaviour.onSelector49() : 0;
}

int32_t RecordingProcess::RenderAudio(int32_t* samples) {
  return behaviour.onRender ? behaviour.onRender(samples) : 0;
}

int32_t RecordingProcess::Selector144() {
  return 0;
}

void RecordingProcess::Init() {
  // The base Init runs first, so a throwing onInit fails creation only after the base part is set
  // up.
  CEffectProcessOL::Init();
  if (behaviour.onInit) behaviour.onInit();
}

namespace {
hostlib::CDSPProcess* MakeProcess() {
  return new RecordingProcess;
}
}  // namespace

TestGroup::TestGroup() {
  SetManufacturer("VOQtonesmith\nVOQ", kManufacturer);
  SetProduct("VOQ Emberline\nEmberline", 1);
  AddHandledSelector(14);
}

void TestGroup::CreateEffectTypes() {
  struct Spec {
    uint32_t id;
    bool realTime;
    int32_t channels;
    const char* name;
  };
  for (const Spec& spec : {Spec{kMonoType, true, 1, "Emberline Mono"}, Spec{kStereoType, true, 2, "Emberline Stereo"},
                           Spec{kOfflineType, false, 1, "Emberline Offline"}}) {
    // Real-time types are KOVA types and the offline type is an OL type; the process spec test
    // shows only real-time processes reach the group's selector 68.
    hostlib::CEffectType* type =
        spec.realTime ? static_cast<hostlib::CEffectType*>(new hostlib::CEffectTypeKOVA(spec.id, kProduct))
                      : new hostlib::CEffectTypeOL(spec.id, kProduct);
    type->SetName(spec.name);
    // Mono passes 0, 0 and stereo passes 1, 1: the channel count minus one.
    type->SetFormatSelectors(spec.channels - 1, spec.channels - 1, -1);
    type->SetCreateCallback(&MakeProcess);
    AddEffectType(type);
  }
}

std::string TestResourcePath() {
  // The process id in the name keeps concurrent test runs from sharing one file.
  return (std::filesystem::temp_directory_path() / ("hostcore-" + std::to_string(::getpid()) + ".rsr")).string();
}

void ResetPlatform() {
  TmxTestReset();
  ZxTestReset();
  KlpTestReset();
  ChipBrokerTestReset();
  RecordingProcess::behaviour = {};
  hostlib::SetHostOpenMode(false);
  hostlib::SetHostCallbackProc(nullptr);
  RsrWriteFile(TestResourcePath(), {});
  hostlib::SetPlugInResourcePath(TestResourcePath());
}

ModuleScope::ModuleScope(bool init) : made(new TestGroup) {
  hostlib::g_processGroup = made;
  // ResultOf turns an exception from Init into its code, so the constructor stores the failure in
  // initResult instead of throwing.
  if (init) initResult = hostlib::ResultOf([&] { return made->Init(); });
}

ModuleScope::~ModuleScope() {
  // Cleared before the delete so the global never points at a freed group.
  hostlib::g_processGroup = nullptr;
  delete made;
}

}  // namespace hostcore_test
