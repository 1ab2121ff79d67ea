// Stand-in for the DSP-card library: a machine without cards. The driver starts (or fails as a
// test asks), every list is empty and every card query answers that nothing is there.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/kova/klp_test.h"

namespace {

struct CardState {
  std::mutex guard;
  std::atomic<int16_t> startResult{0};
  std::atomic<int32_t> starts{0};
  std::vector<std::string> printed;
};

CardState& State() {
  static CardState state;
  return state;
}

int16_t EmptyList(KlpRef* first) {
  if (first) *first = nullptr;
  return 0;
}

// No card: nothing to talk to.
constexpr int16_t kNoDsp = -1;

}  // namespace

extern "C" {

int16_t InitSADriver() {
  ++State().starts;
  return State().startResult.load();
}
int16_t GetCardList(KlpRef* first) {
  return EmptyList(first);
}
int16_t GetDSPList(KlpRef* first) {
  return EmptyList(first);
}
int16_t GetShellList(KlpRef* first) {
  return EmptyList(first);
}
int16_t GetClientList(KlpRef* first) {
  return EmptyList(first);
}
int16_t ResetDSP(KlpRef) {
  return kNoDsp;
}
int16_t KlpLoadShell(KlpRef, KlpRef) {
  return kNoDsp;
}
int16_t KlpSendMsg(KlpRef, int32_t, int32_t, const void*) {
  return kNoDsp;
}

int16_t KlpPrintf(const char* format, ...) {
  if (!format) return 0;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::lock_guard lock(State().guard);
  State().printed.emplace_back(text);
  return 0;
}

int16_t SGetXWord(KlpRef, int32_t, int32_t) {
  return kNoDsp;
}
int16_t SGetYWord(KlpRef, int32_t, int32_t) {
  return kNoDsp;
}
int16_t SGetPWord(KlpRef, int32_t, int32_t) {
  return kNoDsp;
}
int16_t SChangeXBits(KlpRef, int32_t, int32_t, int32_t) {
  return kNoDsp;
}
int16_t SChangeYBits(KlpRef, int32_t, int32_t, int32_t) {
  return kNoDsp;
}
int16_t SChangePBits(KlpRef, int32_t, int32_t, int32_t) {
  return kNoDsp;
}
int16_t SExecute(KlpRef, int32_t) {
  return kNoDsp;
}
int16_t SSetLeftRightBit(KlpRef, int32_t) {
  return kNoDsp;
}
int16_t SGetControlLatch(KlpRef, int32_t) {
  return kNoDsp;
}
int16_t SSetControlLatch(KlpRef, int32_t) {
  return kNoDsp;
}
int16_t SInitShell(KlpRef) {
  return kNoDsp;
}
int16_t SStartShell(KlpRef) {
  return kNoDsp;
}
int16_t SPauseShell(KlpRef) {
  return kNoDsp;
}
int16_t SResumeShell(KlpRef) {
  return kNoDsp;
}
int16_t SSetInputDelay(KlpRef, int32_t) {
  return kNoDsp;
}
int16_t SSetOutputDelay(KlpRef, int32_t) {
  return kNoDsp;
}
int16_t SUpdateDSPPeripheral(KlpRef) {
  return kNoDsp;
}
int16_t SGetDSPCodeInfo(KlpRef, int32_t, void*) {
  return kNoDsp;
}

#define KLP_ARGS_1 intptr_t
#define KLP_ARGS_2 intptr_t, intptr_t
#define KLP_ARGS_3 intptr_t, intptr_t, intptr_t
#define KLP_ARGS_4 intptr_t, intptr_t, intptr_t, intptr_t
#define KLP_ARGS_7 intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t
#define KLP_DEFINE(name, n)                \
  KOVA_EXPORT int32_t name(KLP_ARGS_##n) { \
    return kNoDsp;                         \
  }
KOVA_KLP_BOUND_FUNCTIONS(KLP_DEFINE)
#undef KLP_DEFINE

}  // extern "C"

void KlpTestReset() {
  std::lock_guard lock(State().guard);
  State().startResult = 0;
  State().starts = 0;
  State().printed.clear();
}

void KlpTestSetDriverStartResult(int16_t result) {
  State().startResult = result;
}
int32_t KlpTestDriverStartCount() {
  return State().starts.load();
}

std::vector<std::string> KlpTestPrinted() {
  std::lock_guard lock(State().guard);
  return State().printed;
}
