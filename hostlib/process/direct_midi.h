// Direct MIDI clients of the host engine, and the library's placeholder utilities.
#pragma once

#include <cstdint>

namespace hostlib {

class CDSPProcess;

// Registers a client with a plug-in specification that the process fills (the ID field at 32
// reads 'XXXX' without a process); the engine's answer.
int32_t RegisterDirectMIDIClient(int32_t client, CDSPProcess* process, void* owner, int32_t flags);
// The three-argument form: the process is its own owner.
int32_t RegisterDirectMIDIClient(int32_t client, CDSPProcess* process, int32_t flags);
int32_t UnregisterDirectMIDIClient(int32_t client);

// Placeholders of the library's interface: two do nothing, one answers 1.
void UtilityPlaceholderA();
void UtilityPlaceholderB();
int32_t UtilityPlaceholderC();

}  // namespace hostlib
