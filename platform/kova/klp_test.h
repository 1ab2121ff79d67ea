// Test control of the DSP-card library stand-in: which cards the machine has, and what modules
// did with them (host commands, loaded shells and code, messages).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kova/klp.h"

// One card of the simulated machine.
struct KlpTestCard {
  int32_t type = 18;
  int32_t subType = 0;
  int32_t dspCount = 1;
  int32_t flags = 0;  // every DSP's flag word
  std::array<uint8_t, 80> info{};
  // The shell on each DSP at the start: 0 for the default shell, else a shell of this ID that
  // already holds code when shellCode is not 0.
  uint32_t shellId = 0;
  int32_t shellCode = 0;
};

// An information record whose cycles-per-second word is `cycles`.
KOVA_EXPORT std::array<uint8_t, 80> KlpTestInfoRecord(int32_t cycles);

// A host command a module sent to a DSP: the vector (command base included) and the words it
// wrote with it.
struct KlpTestCommand {
  KlpRef dsp;
  int32_t vector;
  std::vector<int32_t> words;
};

// A client of the driver that host messages reach.
struct KlpTestClient {
  uint32_t creator;
  bool takesMessages = true;
  int16_t answer = 0;  // what sending it a message answers
};
struct KlpTestMessage {
  uint32_t creator;
  int32_t code;
  std::vector<uint8_t> argument;
};

KOVA_EXPORT void KlpTestReset();
// What InitSADriver answers (0 by default).
KOVA_EXPORT void KlpTestSetDriverStartResult(int16_t result);
KOVA_EXPORT int32_t KlpTestDriverStartCount();
// Texts printed through KlpPrintf.
KOVA_EXPORT std::vector<std::string> KlpTestPrinted();

// The machine's cards, in list order; descriptors handed out before become invalid.
KOVA_EXPORT void KlpTestSetCards(const std::vector<KlpTestCard>& cards);
KOVA_EXPORT void KlpTestSetClients(const std::vector<KlpTestClient>& clients);
// The descriptor of the n-th DSP (0-based, in the host's DSP list), null past the end.
KOVA_EXPORT KlpRef KlpTestDSP(int32_t n);
KOVA_EXPORT KlpRef KlpTestDefaultShell();
// What KlpLoadShell and ResetDSP answer from now on (0 by default).
KOVA_EXPORT void KlpTestSetLoadShellResult(int16_t result);
KOVA_EXPORT std::vector<KlpTestCommand> KlpTestCommands();
// The code words of the last shell loaded on a DSP, and how often a DSP was reset.
KOVA_EXPORT std::vector<int32_t> KlpTestLoadedCode(KlpRef dsp);
KOVA_EXPORT int32_t KlpTestResetCount(KlpRef dsp);
KOVA_EXPORT std::vector<KlpTestMessage> KlpTestMessages();
// Shell client records created and not destroyed.
KOVA_EXPORT int32_t KlpTestLiveShellCount();
