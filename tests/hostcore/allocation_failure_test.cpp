// Running out of memory on the DSP group's and the DSP type's creation paths: each answers the code
// its caller tests for (a null object -7053, a guarded failure -7401), never the host boundary's
// -9006, and leaves nothing half-made behind. This program replaces the allocation functions so that
// a chosen allocation fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "hostlib/core/dsp_process_type.h"
#include "hostlib/core/effect_group.h"
#include "hostlib/core/tmx_error.h"
#include "tests/hostcore/test_group.h"

namespace {

// Counts down this thread's allocations; the one that reaches zero fails.
thread_local int allocationsBeforeFailure = 0;

bool AllocationFails() noexcept {
  return allocationsBeforeFailure > 0 && --allocationsBeforeFailure == 0;
}

// The n-th allocation of this thread while the guard lives fails (1 is the next one).
class FailNthAllocation {
 public:
  explicit FailNthAllocation(int n) { allocationsBeforeFailure = n; }
  ~FailNthAllocation() { allocationsBeforeFailure = 0; }
  FailNthAllocation(const FailNthAllocation&) = delete;
  FailNthAllocation& operator=(const FailNthAllocation&) = delete;
};

}  // namespace

void* operator new(std::size_t size) {
  void* p = AllocationFails() ? nullptr : std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocationFails() ? nullptr : std::malloc(size != 0 ? size : 1);
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace hostcore_test {
namespace {

using hostlib::ResultOf;

class AllocationFailure : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatform(); }
};

TEST_F(AllocationFailure, GroupListsThatCannotBeMadeAnswerANullObject) {
  // The group makes its three shared lists first, one allocation each.
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    ModuleScope module(false);
    int32_t result = 0;
    {
      FailNthAllocation fail(n);
      result = ResultOf([&] { return module.group().Init(); });
    }
    EXPECT_EQ(result, hostlib::kErrNullPointer);
    EXPECT_EQ(module.group().DSPs(), nullptr);
    EXPECT_EQ(module.group().Cards(), nullptr);
  }
}

hostlib::CDSPProcess* OutOfMemory() {
  throw std::bad_alloc();
}

hostlib::CDSPProcess* Nothing() {
  return nullptr;
}

TEST_F(AllocationFailure, AProcessThatCannotBeMadeAnswersANullObject) {
  for (const auto make : {&OutOfMemory, &Nothing}) {
    ModuleScope module;
    ASSERT_EQ(module.initResult, 0);
    auto& group = module.group();
    group.EnableTypesOfKind(3);
    for (hostlib::CProcessType* type : group.Types()) {
      if (auto* effectType = dynamic_cast<hostlib::CEffectType*>(type)) effectType->SetCreateCallback(make);
    }
    int32_t id = 77;
    EXPECT_EQ(ResultOf([&] { return group.CreateInstance(kStereoType, &id); }), hostlib::kErrNullPointer);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(RecordingProcess::live.load(), 0);
  }
}

TEST_F(AllocationFailure, ADSPObjectThatCannotBeMadeAnswersANullObject) {
  ModuleScope module;
  ASSERT_EQ(module.initResult, 0);
  auto& group = module.group();
  int descriptor = 0;
  hostlib::CDSP* dsp = reinterpret_cast<hostlib::CDSP*>(1);
  int32_t result = 0;
  {
    // The DSP object is the first thing the creation allocates.
    FailNthAllocation fail(1);
    result = ResultOf([&] { return group.CreateInstanceDSP(&descriptor, &dsp, 1, 2); });
  }
  EXPECT_EQ(result, hostlib::kErrNullPointer);
  EXPECT_EQ(dsp, nullptr);
  EXPECT_TRUE(group.DSPs()->empty());
}

// A DSP type whose search for a DSP object fails as told.
class FailingDSPType : public hostlib::CDSPProcessType {
 public:
  explicit FailingDSPType(void (*fail)()) : fail(fail) {}
  int32_t FindOrCreateDSP(hostlib::CDSP** out) override {
    fail();
    return 0;
  }
  int32_t GetInputChannelCount(int32_t, int16_t*) override { return 0; }
  int32_t GetOutputChannelCount(int32_t, int16_t*) override { return 0; }

 private:
  void (*fail)();
};

TEST_F(AllocationFailure, TheGuardedDSPSearchKeepsOnlyTheLibrarysOwnCodes) {
  struct Case {
    const char* what;
    void (*fail)();
    int32_t result;
  } const cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, hostlib::kErrUnexpected},
      {"a library error", [] { hostlib::ThrowTMXError(-7080); }, -7080},
      {"another exception", [] { throw std::runtime_error("card"); }, hostlib::kErrUnexpected},
      {"no failure", [] {}, 0},
  };
  for (const auto& c : cases) {
    FailingDSPType type(c.fail);
    hostlib::CDSP* dsp = nullptr;
    EXPECT_EQ(type.FindOrCreateDSPGuarded(&dsp), c.result) << c.what;
  }
}

}  // namespace
}  // namespace hostcore_test
