/*
 * Registers and unregisters direct MIDI clients with the host engine; each registration sends a
 * plug-in specification whose manufacturer code is set before the process, if any, fills the rest,
 * and the engine's answer is returned unchanged.
 */
#include "hostlib/process/direct_midi.h"

#include "hostlib/process/dsp_process.h"
#include "platform/kova/tmx.h"

namespace hostlib {

int32_t RegisterDirectMIDIClient(int32_t client, CDSPProcess* process, void* owner, int32_t flags) {
  SQemPlugInSpec spec{};
  spec.manufacturerId = KovaFourCC("XXXX");
  // Without a process the specification keeps only the preset manufacturer code and zeroed fields.
  if (process != nullptr) process->FillPlugInSpec(&spec);
  return QemRegisterDirectMIDIClient(client, owner, &spec, flags);
}

int32_t RegisterDirectMIDIClient(int32_t client, CDSPProcess* process, int32_t flags) {
  return RegisterDirectMIDIClient(client, process, process, flags);
}

int32_t UnregisterDirectMIDIClient(int32_t client) {
  return QemUnRegisterDirectMIDIClient(client);
}

void UtilityPlaceholderA() {}
void UtilityPlaceholderB() {}
int32_t UtilityPlaceholderC() {
  return 1;
}

}  // namespace hostlib
